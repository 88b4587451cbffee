// Layouts shared by link. The link carries the route file itself,
// compressed (gzip, whose checksum tells a damaged link from a good one)
// and written in base64url after the address's "#", a part that browsers
// never send to a server:
//   https://.../#route=NAME.RR&data=...
// Opening such a link checks it strictly before anything is stored: the
// link's length, the name (a DOS name with the extension RR), the size
// before and after decompression (never more than the largest route file
// the runner reads), and the records as the runner reads them; then it
// shows the layout's name and picture, and stores it only when asked. A
// stored file of the same name is never replaced without asking.
'use strict';

(function () {
  const T = (window.TRAXEL = window.TRAXEL || {});
  const $ = (id) => document.getElementById(id);
  const SHARE_DIR = '/shared';  // where a shared file waits while it is looked at

  const FORMAT = 'gzip';
  const canShare = typeof CompressionStream !== 'undefined' && typeof DecompressionStream !== 'undefined';

  // The largest route file the runner reads, from the PC model.
  function largestRoute() { return Module.ccall('traxel_route_largest', 'number', [], []); }
  // The most characters of data a link may carry: base64 of the largest
  // file that gzip could make of the largest route file (its header and
  // trailer, and 5 bytes every 65,535 of stored blocks), with room to spare.
  function largestData() { return Math.ceil(((largestRoute() + 1024) * 4) / 3); }

  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function compress(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream(FORMAT));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  class LinkError extends Error {}

  // Decompresses at most limit bytes; more, or damaged data, is an error.
  async function inflate(bytes, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(FORMAT)).getReader();
    const chunks = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
          reader.cancel().catch(() => {});
          throw new LinkError(`it unpacks to more than ${limit.toLocaleString('en')} bytes, ` +
                              'more than any route file holds');
        }
        chunks.push(value);
      }
    } catch (error) {
      if (error instanceof LinkError) throw error;
      throw new LinkError('its data is damaged (it does not unpack, or its checksum is wrong)');
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  const CHECK_FAULTS = {
    1: 'it does not hold whole 28-byte records',
    2: 'its track has no end record where the runner looks for one',
    3: 'it does not hold the 37 car records after its track',
  };

  function pageAddress() { return location.origin + location.pathname; }

  async function linkFor(name) {
    const data = await compress(T.files.read(name));
    return `${pageAddress()}#route=${encodeURIComponent(name)}&data=${toBase64Url(data)}`;
  }

  // The layout a link carries, checked: { name, data }; a LinkError says
  // what is wrong with it.
  async function readLink(fragment) {
    if (!canShare) throw new LinkError('this browser cannot unpack shared layouts');
    if (fragment.length > largestData() + 200) throw new LinkError('it is far longer than any layout\'s link');
    const fields = new URLSearchParams(fragment);
    const name = fields.get('route') || '';
    const text = fields.get('data');
    if (!T.files.isRouteName(name)) {
      throw new LinkError('it does not name a route file (1 to 8 characters DOS allows, then .RR)');
    }
    if (text === null || text.length === 0) throw new LinkError('it carries no layout');
    if (text.length > largestData()) throw new LinkError('it is longer than any layout\'s link');
    const packed = fromBase64Url(text);
    if (packed === null) throw new LinkError('it has been cut or changed (its data is not base64url)');
    const data = await inflate(packed, largestRoute());
    const fault = Module.ccall('traxel_route_check', 'number', ['array', 'number'], [data, data.length]);
    if (fault !== 0) throw new LinkError(`it is not a route file the runner reads: ${CHECK_FAULTS[fault]}`);
    return { name, data };
  }

  // The picture of a file that is not stored yet.
  function pictureOfData(name, data) {
    const FS = Module.FS;
    try { FS.mkdir(SHARE_DIR); } catch (error) { /* there already */ }
    for (const old of FS.readdir(SHARE_DIR)) if (old !== '.' && old !== '..') FS.unlink(SHARE_DIR + '/' + old);
    FS.writeFile(SHARE_DIR + '/' + name, data);
    const picture = T.files.pictureOf(SHARE_DIR, T.files.baseOf(name));
    FS.unlink(SHARE_DIR + '/' + name);
    return picture;
  }

  // ---- The dialog ----------------------------------------------------------------

  const dialog = $('share-dialog');

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function button(text, action, className) {
    const b = element('button', className, text);
    b.type = 'button';
    b.addEventListener('click', action);
    return b;
  }

  function showDialog(title, body, buttons) {
    $('share-title').textContent = title;
    $('share-body').replaceChildren(...body);
    $('share-buttons').replaceChildren(...buttons);
    if (!dialog.open) dialog.showModal();
    const first = buttons.find((b) => !b.disabled);
    if (first) first.focus();
  }

  function close() {
    if (dialog.open) dialog.close();
  }

  // "Share" on a stored file: its link, to copy or hand to the device's
  // own sharing.
  async function offer(name) {
    if (!canShare) {
      T.files.message('This browser cannot make share links.');
      return;
    }
    const link = await linkFor(name);
    const field = element('input', 'link');
    field.type = 'text';
    field.readOnly = true;
    field.value = link;
    field.setAttribute('aria-label', `Link to ${name}`);
    field.addEventListener('focus', () => field.select());
    const said = element('p', 'copied');
    said.setAttribute('role', 'status');
    const buttons = [
      button('Copy link', async () => {
        try {
          await navigator.clipboard.writeText(link);
          said.textContent = 'The link is copied.';
        } catch (error) {
          field.focus();
          said.textContent = 'Select the link and copy it.';
        }
      }),
    ];
    if (navigator.share) {
      buttons.push(button('Send…', () => navigator.share({ title: `TRAXEL layout ${name}`, url: link }).catch(() => {})));
    }
    buttons.push(button('Close', close));
    showDialog(`Share ${name}`, [
      element('p', null, `Whoever opens this link sees ${name} and can keep it in their browser. The file ` +
                         `itself travels in the link (${link.length.toLocaleString('en')} characters), after the #, ` +
                         'which browsers never send to a server.'),
      field, said,
    ], buttons);
  }

  // A free name for a second file of this name: the base cut to make room
  // for a number.
  function freeName(name) {
    const base = T.files.baseOf(name);
    for (let n = 2; n < 1000; n++) {
      const suffix = String(n);
      const candidate = base.slice(0, 8 - suffix.length) + suffix + name.slice(-3);
      if (!T.files.storedName(candidate)) return candidate;
    }
    return null;
  }

  async function keep(name, data) {
    T.files.write(name, data);
    const failed = await T.files.save();
    close();
    T.showChoice('');
    if (failed.length === 0 && T.files.kept) T.files.message(`${name} is stored in this browser.`);
    else if (!T.files.kept) T.files.message(`${name} is here until the page is closed (this browser keeps no files for it).`);
  }

  async function openLink(fragment) {
    history.replaceState(null, '', location.pathname + location.search);
    let shared;
    try {
      shared = await readLink(fragment);
    } catch (error) {
      const why = error instanceof LinkError ? error.message : 'it could not be read';
      showDialog('This link holds no layout', [
        element('p', null, `The link cannot be opened: ${why}. Nothing has been stored.`),
      ], [button('Close', close)]);
      return;
    }
    const { name, data } = shared;
    const shown = pictureOfData(name, data);
    if (shown === null) {
      showDialog('This link holds no layout', [
        element('p', null, `${name} cannot be loaded by the runner. Nothing has been stored.`),
      ], [button('Close', close)]);
      return;
    }
    const picture = element('canvas', 'picture shared');
    picture.setAttribute('role', 'img');
    picture.setAttribute('aria-label', `The layout ${name}, as the runner shows it`);
    const about = element('p', 'shared-name', `${name}, ${data.length.toLocaleString('en')} bytes`);
    const body = [picture, about];
    const buttons = [];
    const stored = T.files.storedName(name);
    if (stored && T.files.sameBytes(T.files.read(stored), data)) {
      body.push(element('p', null, `This very file is already in this browser as ${stored}.`));
      buttons.push(button('Close', close));
    } else if (stored) {
      const other = freeName(name);
      body.push(element('p', 'clash', `A different ${stored} is already in this browser. ` +
                                      'Replace it with this one, or keep both?'));
      buttons.push(button(`Replace ${stored}`, () => keep(stored, data), 'danger'));
      if (other) buttons.push(button(`Keep both: store this as ${other}`, () => keep(other, data)));
      buttons.push(button('Not now', close));
    } else {
      buttons.push(button('Keep it in this browser', () => keep(name, data)));
      buttons.push(button('Not now', close));
    }
    showDialog('A layout shared with you', body, buttons);
    T.files.drawPicture(picture, shown);
  }

  T.share = {
    offer,
    openLink,
    linkFor,
    isLink(fragment) { return /^route=/.test(fragment); },
  };
})();
