// Writes share_links.txt, the one table of share links that the page's
// reader (tests/web/unit/share_links.test.mjs) and the installed programs'
// (tests/hosts/share_link_test.cpp) are both tested against:
//   node tests/support/make_share_links.mjs ROUTE.RR > tests/support/share_links.txt
// ROUTE.RR is a good route file (the demo route FIGURE8.RR). Each case is a
// block of "key: value" lines: what, link, and either stores (the name)
// with file (the route file stored, in plain base64) and, for a replay
// link, run (the run's key script, in plain base64), or refused (what the
// page says is wrong, after "The link cannot be opened: "). In a link,
// {C*N} stands for N copies of the character C.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const LARGEST = 57176;
const ADDRESS = 'https://example.org/traxel/';
const route = fs.readFileSync(process.argv[2]);
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
const gz = (bytes) => zlib.gzipSync(bytes, { level: 9 });
const packed = base64url(gz(route));
const link = (name, data) => `${ADDRESS}#route=${name}&data=${data}`;

const DAMAGED = 'its data is damaged (it does not unpack, or its checksum is wrong)';
const NO_NAME = 'it does not name a route file (1 to 8 characters DOS allows, then .RR)';
const NOT_BASE64 = 'it has been cut or changed (its data is not base64url)';
const TOO_BIG = `it unpacks to more than ${LARGEST.toLocaleString('en')} bytes, more than any route file holds`;

// A bit flipped in the middle of the compressed data, and one in gzip's
// checksum (the trailer's first four bytes).
const flipped = gz(route);
flipped[flipped.length >> 1] ^= 0x10;
const badSum = gz(route);
badSum[badSum.length - 8] ^= 0x01;
const junk = Buffer.concat([gz(route), Buffer.from('junk')]);
const most = Math.ceil(((LARGEST + 1024) * 4) / 3);
const LONGEST_RUN = 65536;
const mostRun = Math.ceil(((LONGEST_RUN + 1024) * 4) / 3);

// Replay links: the layout and a run on it.
const RUN = 'RFIGURE8<Enter>\n<tick 3><F1><F1>\n<tick 12>A<lt>\n<tick 40><Esc>Q\n';
const runLink = (run) => `${link('FIGURE8.RR', packed)}&run=${run}`;
const packedRun = (text) => base64url(gz(Buffer.from(text, 'latin1')));
const NOT_A_RUN = 'its run is not a key script of keys and ticks';
const runFlipped = gz(Buffer.from(RUN));
runFlipped[runFlipped.length - 8] ^= 0x01;

const cases = [
  ['a layout', link('FIGURE8.RR', packed), { stores: 'FIGURE8.RR', file: route }],
  ['a run with its layout', runLink(packedRun(RUN)), { stores: 'FIGURE8.RR', file: route, run: Buffer.from(RUN) }],
  ['a run of a single hold', runLink(packedRun('<tick 1000000>')), { stores: 'FIGURE8.RR', file: route, run: Buffer.from('<tick 1000000>') }],
  ['an empty run', runLink(''), { refused: 'its run is empty' }],
  ['a run cut short', runLink(packedRun(RUN).slice(0, 12)), { refused: 'its run is damaged (it does not unpack, or its checksum is wrong)' }],
  ['a bit flipped in the run\'s checksum', runLink(base64url(runFlipped)), { refused: 'its run is damaged (it does not unpack, or its checksum is wrong)' }],
  ['a run outside base64url', runLink('abc*'), { refused: 'its run has been cut or changed (it is not base64url)' }],
  ['a run that unpacks to 1 MB', runLink(base64url(gz(Buffer.alloc(1 << 20, 65)))),
   { refused: `its run unpacks to more than ${LONGEST_RUN.toLocaleString('en')} bytes, more than any run a link carries` }],
  ['a run longer than any run\'s link', runLink(`{A*${mostRun + 4}}`), { refused: 'its run is longer than any run\'s link' }],
  ['a run that takes snapshots', runLink(packedRun('RFIGURE8<Enter><snap ../x>')), { refused: NOT_A_RUN }],
  ['a run with an unknown token', runLink(packedRun('R<Bogus>')), { refused: NOT_A_RUN }],
  ['a run with a < left open', runLink(packedRun('R<Enter\n>')), { refused: NOT_A_RUN }],
  ['a run with a hold of none', runLink(packedRun('<tick 0>')), { refused: NOT_A_RUN }],
  ['a run with a control character', runLink(packedRun('R\tX')), { refused: NOT_A_RUN }],
  ['a run with a letter outside ASCII', runLink(packedRun('R\xe9')), { refused: NOT_A_RUN }],
  ['a name in lower case, escaped as an address escapes it', link('fig%2D8.rr', packed), { stores: 'fig-8.rr', file: route }],
  ['the data cut short', link('CUT.RR', packed.slice(0, 4 * Math.floor(packed.length / 8))), { refused: DAMAGED }],
  ['a bit flipped in the compressed data', link('FLIP.RR', base64url(flipped)), { refused: DAMAGED }],
  ['a bit flipped in the checksum', link('SUM.RR', base64url(badSum)), { refused: DAMAGED }],
  ['something after the compressed data', link('JUNK.RR', base64url(junk)), { refused: DAMAGED }],
  ['a character outside base64url', link('BAD.RR', `${packed.slice(0, 40)}*!`), { refused: NOT_BASE64 }],
  ['a plus, which an address reads as a blank', link('PLUS.RR', `${packed.slice(0, 39)}+`), { refused: NOT_BASE64 }],
  ['base64url of a length no bytes have', link('ODD.RR', packed.slice(0, 41)), { refused: NOT_BASE64 }],
  ['no data', link('EMPTY.RR', ''), { refused: 'it carries no layout' }],
  ['no data field', `${ADDRESS}#route=EMPTY.RR`, { refused: 'it carries no layout' }],
  ['a gzip that unpacks to 4 MB', link('BOMB.RR', base64url(gz(Buffer.alloc(1 << 22)))), { refused: TOO_BIG }],
  ['a gzip that unpacks to one byte past the largest route file', link('OVER.RR', base64url(gz(Buffer.alloc(LARGEST + 1, 7)))), { refused: TOO_BIG }],
  ['longer than any layout\'s link', link('LONG.RR', `{A*${most + 4}}`), { refused: 'it is longer than any layout\'s link' }],
  ['far longer than any layout\'s link', link('LONG.RR', '{A*200000}'), { refused: 'it is far longer than any layout\'s link' }],
  ['a path for a name', link(encodeURIComponent('../EVIL.RR'), packed), { refused: NO_NAME }],
  ['a slash in the name', link('A%2FB.RR', packed), { refused: NO_NAME }],
  ['a name of nine characters', link('NINECHARS.RR', packed), { refused: NO_NAME }],
  ['another extension', link('FIGURE8.EXE', packed), { refused: NO_NAME }],
  ['no name before the extension', link('.RR', packed), { refused: NO_NAME }],
  ['a blank in the name', link('A%20B.RR', packed), { refused: NO_NAME }],
  ['a line break in the name', link('A%0AB.RR', packed), { refused: NO_NAME }],
  ['a letter outside ASCII in the name', link('CAF%C3%89.RR', packed), { refused: NO_NAME }],
  ['a control character in the name', link('A%01B.RR', packed), { refused: NO_NAME }],
  ['no name', link('', packed), { refused: NO_NAME }],
  ['not whole records', link('PART.RR', base64url(gz(route.subarray(0, route.length - 1)))),
   { refused: 'it is not a route file the runner reads: it does not hold whole 28-byte records' }],
  ['no end to the track', link('NOEND.RR', base64url(gz(Buffer.alloc(28 * 40, 7)))),
   { refused: 'it is not a route file the runner reads: its track has no end record where the runner looks for one' }],
  ['the cars missing', link('NOCARS.RR', base64url(gz(route.subarray(0, route.length - 28)))),
   { refused: 'it is not a route file the runner reads: it does not hold the 37 car records after its track' }],
  ['an empty file', link('NOTHING.RR', base64url(gz(Buffer.alloc(0)))),
   { refused: 'it is not a route file the runner reads: it does not hold whole 28-byte records' }],
];

let out = `# The one table of share links: made by ${path.basename(process.argv[1])} from a demo route;\n` +
          '# read by the page\'s tests and the installed programs\' tests alike.\n';
for (const [what, address, result] of cases) {
  out += `\nwhat: ${what}\nlink: ${address}\n`;
  if (result.stores) out += `stores: ${result.stores}\nfile: ${result.file.toString('base64')}\n`;
  if (result.run) out += `run: ${result.run.toString('base64')}\n`;
  else out += `refused: ${result.refused}\n`;
}
process.stdout.write(out);
