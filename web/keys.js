// The PC's keys on the page: the programs' own key table, by the names key
// scripts use; which key of the browser's keyboard is which key of the PC;
// and the keys that type a change of a text field into the PC's line.

// The programs' key table, as the WebAssembly gives it (traxel_key_table):
// a line "name ch scan" for every named key, then "chars" and the scan code
// of each character from 32 to 126.
export class KeyTable {
  constructor(text = '') {
    this.named = new Map();           // 'Esc' -> [character code, scan code]
    this.scanOf = new Uint8Array(128);  // scan code of each printable character
    for (const line of text.split('\n')) {
      const words = line.split(' ');
      if (words[0] === 'chars') {
        for (let i = 1; i < words.length; i++) this.scanOf[31 + i] = Number(words[i]);
      } else if (words.length === 3) {
        this.named.set(words[0], [Number(words[1]), Number(words[2])]);
      }
    }
  }

  // The key of a name of the table ('Esc', 'KP5', 'F1', ...) or of one
  // printable character ('U', ':', '1'), as [character code, scan code];
  // null for anything else.
  keyOf(name) {
    if (this.named.has(name)) return this.named.get(name);
    if (name.length === 1) {
      const ch = name.charCodeAt(0);
      if (ch >= 32 && ch < 127) return [ch, this.scanOf[ch]];
    }
    return null;
  }
}

// The keypad by physical key, whatever NumLock says (the grey cursor keys
// give the same codes), and the other keys with a name of their own.
const KEY_NAME = {
  Numpad7: 'Home', Home: 'Home', Numpad8: 'Up', ArrowUp: 'Up', Numpad9: 'PgUp', PageUp: 'PgUp',
  NumpadSubtract: 'KP-',
  Numpad4: 'Left', ArrowLeft: 'Left', Numpad5: 'KP5', Numpad6: 'Right', ArrowRight: 'Right',
  NumpadAdd: 'KP+',
  Numpad1: 'End', End: 'End', Numpad2: 'Down', ArrowDown: 'Down', Numpad3: 'PgDn', PageDown: 'PgDn',
  Numpad0: 'Ins', Insert: 'Ins', NumpadDecimal: 'Del', Delete: 'Del',
  Escape: 'Esc', Enter: 'Enter', NumpadEnter: 'Enter', Backspace: 'Backspace', Tab: 'Tab',
};

// The PC's key (character code, scan code) for a key press of the browser
// (code, key, the modifiers and getModifierState of a KeyboardEvent), or
// null for a key the PC does not have or that belongs to the browser
// (Ctrl+letter...). As in the window, Shift, Ctrl and Alt matter only to
// the function keys and to characters.
export function pcKey(event, table) {
  const fn = /^F([1-9]|10)$/.exec(event.code);
  if (fn) {
    const shift = event.altKey ? 'A-' : event.ctrlKey ? 'C-' : event.shiftKey ? 'S-' : '';
    return table.named.get(shift + event.code) || null;
  }
  if (event.code in KEY_NAME) return table.named.get(KEY_NAME[event.code]) || null;
  const altGraph = event.getModifierState && event.getModifierState('AltGraph');
  if ((event.ctrlKey || event.altKey || event.metaKey) && !altGraph) return null;
  if (event.key.length === 1) {
    const ch = event.key.charCodeAt(0);
    if (ch >= 32 && ch < 127) return [ch, table.scanOf[ch]];
  }
  return null;
}

// A text field's change as the keys that make the same change of the PC's
// line: sent is what the line holds (the characters typed so far), value
// what the field now shows. The line keeps the printable characters of
// value; the keys are a Backspace for each character that went, then each
// new character. { line, keys }.
export function lineChange(sent, value) {
  let line = '';
  for (const ch of value) if (ch >= ' ' && ch <= '~') line += ch;
  let common = 0;
  while (common < sent.length && common < line.length && sent[common] === line[common]) common++;
  const keys = [];
  for (let i = sent.length; i > common; i--) keys.push('Backspace');
  for (const ch of line.slice(common)) keys.push(ch);
  return { line, keys };
}
