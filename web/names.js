// Route files' names as DOS takes them: a base of 1 to 8 characters DOS
// allows and the programs' extension (RR), in any case; two names that
// differ only in case name one file.

// The extension with its dot, as the programs give it once the PC has
// started (traxel_route_extension); RR until then.
let EXTENSION = '.RR';
let extensionPattern = /^([^.]{1,8})\.RR$/i;

export function setRouteExtension(extension) {
  EXTENSION = '.' + extension;
  extensionPattern = new RegExp(`^([^.]{1,8})\\.${extension.replace(/[^A-Za-z0-9]/g, '\\$&')}$`, 'i');
}

// The extension with its dot: '.RR'.
export function routeExtension() { return EXTENSION; }

export function validNameChar(ch) {
  const code = ch.charCodeAt(0);
  return code > 0x20 && code < 0x7f && !'"*+,./:;<=>?[\\]|'.includes(ch);
}

export function isRouteName(name) {
  const match = extensionPattern.exec(name);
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

// What is wrong with a line typed as a layout's or route's name, for the
// words beside the name field before Enter: null for a name the programs
// take as a file's (1 to 8 characters DOS allows in a name, after an
// optional drive A: to D:), else { fault, character } with fault 'empty',
// 'long' (more than 8 characters), 'space' or 'character' (one DOS refuses,
// which character gives).
export function nameFault(line) {
  const name = line.replace(/^[A-Da-d]:/, '');
  if (name.length === 0) return { fault: 'empty' };
  const blank = [...name].find((ch) => ch === ' ');
  if (blank) return { fault: 'space', character: ' ' };
  const refused = [...name].find((ch) => !validNameChar(ch));
  if (refused) return { fault: 'character', character: refused };
  if (name.length > 8) return { fault: 'long' };
  return null;
}

// The file a name typed on a drive names: its base without the drive.
export function fileOfLine(line) { return line.replace(/^[A-Da-d]:/, '') + EXTENSION; }
