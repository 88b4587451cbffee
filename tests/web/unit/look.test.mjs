// The page's words for time, its pictures' names and its kept look, without
// a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pictureName, readLook, timeStatus } from '../../../web/look.js';

test('the state of time in words, as the window\'s title says it', () => {
  const cases = [[false, 1, ''], [true, 1, 'paused'], [false, 2, '2 times speed'], [true, 8, '8 times speed, paused']];
  for (const [paused, speed, words] of cases) assert.equal(timeStatus(paused, speed), words, `${paused} ${speed}`);
});

test('a picture is named after the program, the route\'s letters and digits, and the time', () => {
  const at = new Date(2026, 11, 18, 9, 5, 7);
  assert.equal(pictureName('runner', 'MAINLINE', at), 'traxel-runner-MAINLINE-20261218-090507.png');
  assert.equal(pictureName('builder', 'b:my_town', at), 'traxel-builder-mytown-20261218-090507.png');
  assert.equal(pictureName('runner', '', at), 'traxel-runner-20261218-090507.png');
});

test('the look kept in storage, and the defaults for anything missing or damaged', () => {
  const names = ['adapter', 'green', 'amber', 'white'];
  const cases = [
    ['{"monitor":"amber","pixels":"sharp"}', { monitor: 'amber', pixels: 'sharp' }],
    ['{"monitor":"green"}', { monitor: 'green', pixels: 'smooth' }],
    ['{"monitor":"blue","pixels":"fuzzy"}', { monitor: 'adapter', pixels: 'smooth' }],
    ['{"monitor": "green", "pixels": 7', { monitor: 'adapter', pixels: 'smooth' }],
    [null, { monitor: 'adapter', pixels: 'smooth' }],
    ['null', { monitor: 'adapter', pixels: 'smooth' }],
  ];
  for (const [text, look] of cases) assert.deepEqual(readLook(text, names), look, String(text));
});
