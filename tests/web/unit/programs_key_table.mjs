// The programs' key table for the page's tests without a browser, read
// through the programs' own key-script parser (the tool key_script_items).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { KeyTable } from '../../../web/keys.js';

// The key table in the form traxel_key_table gives it: each named key, then
// the scan code of each character from 32 to 126.
export function programsKeyTable() {
  const names = ['Esc', 'Enter', 'Backspace', 'Tab', 'Home', 'Up', 'PgUp', 'KP-', 'Left', 'KP5', 'Right', 'KP+',
                 'End', 'Down', 'PgDn', 'Ins', 'Del'];
  for (const shift of ['', 'S-', 'C-', 'A-']) for (let n = 1; n <= 10; n++) names.push(`${shift}F${n}`);
  let characters = '';
  for (let ch = 32; ch < 127; ch++) characters += ch === 60 ? '<lt>' : String.fromCharCode(ch);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'traxel-keys-'));
  try {
    const file = path.join(folder, 'all.keys');
    fs.writeFileSync(file, names.map((name) => `<${name}>`).join('') + characters);
    const items = execFileSync(process.env.TRAXEL_KEY_SCRIPT_ITEMS, [file], { encoding: 'utf8' })
      .split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
    const named = items.slice(0, names.length).map((item, i) => `${names[i]} ${item.key[0]} ${item.key[1]}`);
    const scans = items.slice(names.length).map((item) => item.key[1]);
    assert.equal(scans.length, 95);
    return new KeyTable(`${named.join('\n')}\nchars ${scans.join(' ')}\n`);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

