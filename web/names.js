// Route files' names as DOS takes them: a base of 1 to 8 characters DOS
// allows and the extension RR, in any case; two names that differ only in
// case name one file.

const EXTENSION = '.RR';

export function validNameChar(ch) {
  const code = ch.charCodeAt(0);
  return code > 0x20 && code < 0x7f && !'"*+,./:;<=>?[\\]|'.includes(ch);
}

export function isRouteName(name) {
  const match = /^([^.]{1,8})\.rr$/i.exec(name);
  return match !== null && [...match[1]].every(validNameChar);
}

export function sameName(a, b) { return a.toUpperCase() === b.toUpperCase(); }

// The name without its extension.
export function baseOf(name) { return name.slice(0, -EXTENSION.length); }

// The order of the list: by name, whatever the case.
export function byName(a, b) {
  const x = a.toUpperCase();
  const y = b.toUpperCase();
  return x < y ? -1 : x > y ? 1 : 0;
}

// A free name for a second file of this name: the base cut to make room for
// a number (webtest.rr, then webtest2.rr, ..., webte999.rr); null when
// taken(name) says every one is taken.
export function freeName(name, taken) {
  const base = baseOf(name);
  for (let n = 2; n < 1000; n++) {
    const suffix = String(n);
    const candidate = base.slice(0, 8 - suffix.length) + suffix + name.slice(-EXTENSION.length);
    if (!taken(candidate)) return candidate;
  }
  return null;
}
