// The key-script items the page's tests type and tap are the programs' own:
// tests/tools/key_script_items reads a script with the programs' parser.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const TOOL = process.env.TRAXEL_KEY_SCRIPT_ITEMS;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'traxel-items-'));
process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));

function scriptFile(text) {
  const file = path.join(folder, `script-${fs.readdirSync(folder).length}.keys`);
  fs.writeFileSync(file, text);
  return file;
}

function items(text) {
  return execFileSync(TOOL, [scriptFile(text)], { encoding: 'utf8' })
    .split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
}

test('a script\'s items: characters, the key table\'s names, ticks and snapshots', () => {
  const cases = [
    ['x\nWEB<Enter>', [{ key: [120, 45], text: 'x' }, { key: [87, 17], text: 'W' }, { key: [69, 18], text: 'E' },
                       { key: [66, 48], text: 'B' }, { key: [13, 28], name: 'Enter' }]],
    // <lt> and <Space> type their characters.
    ['<lt><Space>', [{ key: [60, 51], text: '<' }, { key: [32, 57], text: ' ' }]],
    ['<S-F1><KP5><PgDn><Esc><A-F10>', [{ key: [0, 84], name: 'S-F1' }, { key: [0, 76], name: 'KP5' },
                                        { key: [0, 81], name: 'PgDn' }, { key: [27, 1], name: 'Esc' },
                                        { key: [0, 113], name: 'A-F10' }]],
    ['L\r\n<tick 3><snap b-name>:', [{ key: [76, 38], text: 'L' }, { tick: 3 }, { snap: 'b-name' },
                                      { key: [58, 39], text: ':' }]],
    // A snapshot's name is the rest of its token, spaces and folders too.
    ['<snap shots/a b>', [{ snap: 'shots/a b' }]],
    ['"\\', [{ key: [34, 40], text: '"' }, { key: [92, 43], text: '\\' }]],
  ];
  for (const [script, expected] of cases) assert.deepEqual(items(script), expected, JSON.stringify(script));
});

test('a script the programs refuse is refused with their message', () => {
  const cases = [
    ['<snap ../out>', /line 1, column 1: <snap NAME> needs a relative path that stays inside/],
    ['x\n <Foo>', /line 2, column 2: unknown token <Foo>/],
    ['<tick 0>', /<tick N> needs N from 1 to 1000000/],
    ['ab<Enter', /'<' without its '>'/],
  ];
  for (const [script, message] of cases) {
    const run = spawnSync(TOOL, [scriptFile(script)], { encoding: 'utf8' });
    assert.equal(run.status, 1, script);
    assert.equal(run.stdout, '', script);
    assert.match(run.stderr, message, script);
  }
});
