// Route files' names as the page takes them, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { baseOf, byName, freeName, isRouteName, sameName } from '../../../web/names.js';

test('a route file\'s name is 1 to 8 characters DOS allows, then .RR in any case', () => {
  const good = ['WEBTEST.RR', 'webtest.rr', 'A.Rr', 'ABCDEFGH.RR', '~!#$%&-_.RR', 'MY(1).RR', "O'K.RR", '{}@^`.RR'];
  const bad = ['', '.RR', 'NINECHARS.RR', 'WEBTEST.EXE', 'WEBTEST.RRR', 'WEBTEST', '../EVIL.RR', 'A/B.RR',
               'A B.RR', 'A.B.RR', 'A*.RR', 'A?.RR', 'A"B.RR', 'A\\B.RR', 'A:B.RR', 'A|B.RR', 'A+B.RR', 'A,B.RR',
               'A;B.RR', 'A=B.RR', 'A<B.RR', 'A[B].RR', 'É.RR', 'A\u007f.RR', 'A\tB.RR', 'WEBTEST.RR '];
  for (const name of good) assert.ok(isRouteName(name), name);
  for (const name of bad) assert.ok(!isRouteName(name), JSON.stringify(name));
});

test('names that differ only in case are one file; the list is in the order of the names', () => {
  assert.ok(sameName('webtest.rr', 'WEBTEST.RR'));
  assert.ok(!sameName('WEBTEST.RR', 'WEBTEST2.RR'));
  assert.equal(baseOf('FIGURE8.RR'), 'FIGURE8');
  assert.equal(baseOf('a.rr'), 'a');
  assert.deepEqual(['yard.RR', 'MAINLINE.RR', 'Figure8.rr', 'ABANDON.RR', 'figure9.RR'].sort(byName),
                   ['ABANDON.RR', 'Figure8.rr', 'figure9.RR', 'MAINLINE.RR', 'yard.RR']);
});

test('a second file of a name takes the first free name with a number, cut to eight characters', () => {
  const takenOf = (names) => (candidate) => names.some((name) => sameName(name, candidate));
  assert.equal(freeName('webtest.rr', takenOf(['WEBTEST.RR'])), 'webtest2.rr');
  assert.equal(freeName('WEBTEST.RR', takenOf(['WEBTEST.RR', 'webtest2.rr', 'WEBTEST3.RR'])), 'WEBTEST4.RR');
  assert.equal(freeName('ABCDEFGH.RR', takenOf([])), 'ABCDEFG2.RR');
  const nine = ['ABCDEFGH.RR', ...[2, 3, 4, 5, 6, 7, 8, 9].map((n) => `ABCDEFG${n}.RR`)];
  assert.equal(freeName('ABCDEFGH.RR', takenOf(nine)), 'ABCDEF10.RR');
  assert.ok(isRouteName(freeName('ABCDEFGH.RR', (candidate) => !candidate.includes('999'))));
  assert.equal(freeName('ABCDEFGH.RR', (candidate) => !candidate.includes('999')), 'ABCDE999.RR');
  assert.equal(freeName('A.RR', () => true), null);
});
