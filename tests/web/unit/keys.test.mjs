// The page's keys without a browser: the browser's key presses as the PC's
// keys, by the programs' own key table (read here through the programs'
// key-script parser, as the page reads it from the WebAssembly), and a text
// field's changes as the keys that type them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { lineChange, pcKey } from '../../../web/keys.js';
import { programsKeyTable } from './programs_key_table.mjs';

const table = programsKeyTable();

test('the key table gives a name\'s key and a character\'s key, and nothing else', () => {
  const cases = [
    ['Esc', [27, 1]], ['KP5', [0, 76]], ['S-F10', [0, 93]], ['A-F1', [0, 104]], ['Enter', [13, 28]],
    ['U', [85, 22]], [':', [58, 39]], ['1', [49, 2]], ['~', [126, 41]], [' ', [32, 57]], ['<', [60, 51]],
    ['', null], ['UP', null], ['é', null], ['\t', null], ['lt', null],
  ];
  for (const [name, key] of cases) assert.deepEqual(table.keyOf(name), key, JSON.stringify(name));
  // And back: a key's name, as the page tells which key the program refused.
  for (const name of ['Esc', 'KP5', 'S-F10', 'Right', 'PgDn', 'F1', 'Enter', 'U', ':', '1', '<']) {
    assert.equal(table.nameOf(table.keyOf(name)), name);
  }
  assert.equal(table.nameOf([0, 200]), null);
});

test('a key press of the browser is the PC\'s key: the keypad whatever NumLock says, F1 to F10 with their shifts', () => {
  const AltGraph = (modifier) => modifier === 'AltGraph';
  // [the press (a KeyboardEvent's fields), the PC's key or null]
  const cases = [
    [{ code: 'F1', key: 'F1' }, [0, 59]],
    [{ code: 'F1', key: 'F1', shiftKey: true }, [0, 84]],
    [{ code: 'F10', key: 'F10', ctrlKey: true }, [0, 103]],
    [{ code: 'F10', key: 'F10', altKey: true, ctrlKey: true, shiftKey: true }, [0, 113]],
    [{ code: 'Numpad8', key: '8' }, [0, 72]],
    [{ code: 'Numpad8', key: 'ArrowUp' }, [0, 72]],
    [{ code: 'ArrowUp', key: 'ArrowUp' }, [0, 72]],
    [{ code: 'Numpad5', key: 'Clear' }, [0, 76]],
    [{ code: 'Numpad0', key: '0' }, [0, 82]],
    [{ code: 'NumpadEnter', key: 'Enter' }, [13, 28]],
    [{ code: 'NumpadMultiply', key: '*' }, [42, 9]],
    [{ code: 'Escape', key: 'Escape' }, [27, 1]],
    // The browser's "back" is the PC's keypad 4.
    [{ code: 'ArrowLeft', key: 'ArrowLeft', altKey: true }, [0, 75]],
    [{ code: 'KeyA', key: 'a' }, [97, 30]],
    [{ code: 'KeyA', key: 'A', shiftKey: true }, [65, 30]],
    [{ code: 'Semicolon', key: ':', shiftKey: true }, [58, 39]],
    // A character typed with AltGr (Ctrl and Alt as the browser reports it).
    [{ code: 'KeyQ', key: '@', ctrlKey: true, altKey: true, getModifierState: AltGraph }, [64, 3]],
    // The browser's own: Ctrl or Alt with a letter, keys the PC lacks, characters it lacks.
    [{ code: 'KeyB', key: 'b', ctrlKey: true }, null],
    [{ code: 'KeyX', key: 'x', altKey: true }, null],
    [{ code: 'KeyC', key: 'c', metaKey: true }, null],
    [{ code: 'F11', key: 'F11' }, null],
    [{ code: 'NumLock', key: 'NumLock' }, null],
    [{ code: 'KeyE', key: 'é' }, null],
  ];
  for (const [press, key] of cases) {
    const event = { altKey: false, ctrlKey: false, shiftKey: false, metaKey: false, getModifierState: () => false,
                    ...press };
    assert.deepEqual(pcKey(event, table), key, JSON.stringify(press));
  }
});

test('a text field\'s change is typed into the PC\'s line as Backspaces and characters', () => {
  // [what the line holds, what the field shows now, the line after, the keys]
  const cases = [
    ['', 'WEB', 'WEB', ['W', 'E', 'B']],
    ['WEB', 'WEBT', 'WEBT', ['T']],
    ['WEBT', 'WEB', 'WEB', ['Backspace']],
    ['AB', '', '', ['Backspace', 'Backspace']],
    // A phone's correction replaces a word: back to where they differ.
    ['teh', 'the', 'the', ['Backspace', 'Backspace', 'h', 'e']],
    // What the PC cannot type stays out of its line.
    ['AB', 'ABé', 'AB', []],
    ['', 'A\tB\n', 'AB', ['A', 'B']],
    ['MAIN', 'MAIN', 'MAIN', []],
  ];
  for (const [sent, value, line, keys] of cases) {
    assert.deepEqual(lineChange(sent, value), { line, keys }, `${JSON.stringify(sent)} -> ${JSON.stringify(value)}`);
  }
});
