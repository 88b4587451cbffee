// The route files: a folder in memory that both programs see as every
// drive, kept in the browser's storage (IndexedDB, one entry a file, keyed by
// its name in capitals), and the list of them on the choice with each
// layout's picture.
//
// A tab writes an entry when a file has changed and deletes one only when
// the person deletes that file; so two tabs of the page never undo each
// other's layouts. Each tab takes the others' files (and their deletions)
// whenever it shows the choice or starts a program, and at once when another
// tab tells it that the store has changed.
//
// When the browser keeps nothing (no IndexedDB, a full quota, a refused
// write) the programs still run on the folder in memory, and the page says
// which files it could not keep.
import { $ } from './dom.js';
import { byName, isRouteName, sameName, baseOf } from './names.js';
import { drawPicture } from './picture.js';
import { DRIVE, files as pcFiles, routePicture } from './pc.js';

// The route files of the page. page: what the page tells them, { state()
// (loading, choice, running, ended, broken), setStatus(text) (the bar's
// message while a program runs), share(name) (the Share button of a file) }.
export function createFiles(page) {
  const DATABASE = 'traxel';
  const STORE = 'routes';
  const DEMOS_COPIED = '#demos-copied';  // not a file name: a mark in the store
  const MAX_UPLOAD_BYTES = 1 << 20;

  let FS = null;
  let database = null;      // null when the browser gives the page no storage
  let opened = false;       // the store's files and the demos are in
  const known = new Map();  // key -> the bytes last taken from or given to the store
  const unkept = new Map(); // key -> why the store refused the file (it lives in memory only)
  const channel = typeof BroadcastChannel !== 'undefined' ? new BroadcastChannel('traxel-routes') : null;

  // ---- The files in memory -------------------------------------------------------

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function routeFiles() {
    return FS.readdir(DRIVE)
      .filter(isRouteName)
      .sort(byName);
  }

  function storedName(name) { return routeFiles().find((stored) => sameName(stored, name)) || null; }
  function read(name) { return FS.readFile(DRIVE + '/' + name); }

  // Writes data as the route file name, reusing a stored file whose name
  // differs only in case, as the PC's file services do; the name used.
  function write(name, data) {
    const existing = storedName(name);
    FS.writeFile(DRIVE + '/' + (existing || name), data);
    return existing || name;
  }

  // ---- The store -------------------------------------------------------------------

  function storeRequest(mode, operate) {
    return new Promise((resolve, reject) => {
      let request;
      let transaction;
      try {
        transaction = database.transaction(STORE, mode);
        request = operate(transaction.objectStore(STORE));
      } catch (error) {
        reject(error);
        return;
      }
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error || request.error);
      transaction.onabort = () => reject(transaction.error || request.error);
    });
  }

  function openStore() {
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open(DATABASE, 1);
      } catch (error) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }

  function tellOtherTabs() {
    if (channel) channel.postMessage('changed');
  }

  // Takes every stored file that this tab has not seen as it is now, and
  // drops the files another tab has deleted (unless this tab has changed
  // them since: then they are new files of this tab's).
  let lastTakenMs = -Infinity;
  async function take() {
    if (!database) return;
    lastTakenMs = performance.now();
    // One request, so that the entries are of one moment: each file's key
    // is its name in capitals.
    let values;
    try {
      values = await storeRequest('readonly', (store) => store.getAll());
    } catch (error) {
      console.warn('TRAXEL: the stored files could not be read', error);
      return;
    }
    const entries = values.filter((value) => value && typeof value.name === 'string')
      .map((value) => [value.name.toUpperCase(), value]);
    const stored = new Set();
    for (const [key, value] of entries) {
      if (key === DEMOS_COPIED || !value || !isRouteName(value.name)) continue;
      stored.add(key);
      const data = new Uint8Array(value.data);
      if (sameBytes(known.get(key), data)) continue;
      for (const local of routeFiles()) {
        if (sameName(local, value.name) && local !== value.name) FS.unlink(DRIVE + '/' + local);
      }
      FS.writeFile(DRIVE + '/' + value.name, data);
      known.set(key, data);
      unkept.delete(key);
    }
    for (const [key, data] of [...known]) {
      if (stored.has(key)) continue;
      known.delete(key);
      const local = storedName(key);
      if (local && sameBytes(read(local), data)) FS.unlink(DRIVE + '/' + local);
    }
  }

  // Why a write was refused, in a person's words.
  function refusal(error) {
    const name = error && error.name;
    if (name === 'QuotaExceededError') return 'the browser\'s storage for this page is full';
    return 'the browser refused to store it';
  }

  // Stores every route file that has changed since it was last stored; the
  // names it could not store. All of them go in one transaction; when that
  // fails, one by one, so that each refusal is known and no other file is
  // held back by it.
  async function storeChangedFiles() {
    if (!database) return [];
    const changed = [];
    for (const name of routeFiles()) {
      const data = read(name);
      if (!sameBytes(known.get(name.toUpperCase()), data)) changed.push([name, data]);
    }
    if (changed.length === 0) return [];
    const stored = (name, data) => {
      known.set(name.toUpperCase(), data);
      unkept.delete(name.toUpperCase());
    };
    const failed = [];
    try {
      await storeRequest('readwrite', (store) => {
        let request = null;
        for (const [name, data] of changed) request = store.put({ name, data }, name.toUpperCase());
        return request;
      });
      changed.forEach(([name, data]) => stored(name, data));
    } catch (error) {
      for (const [name, data] of changed) {
        const key = name.toUpperCase();
        try {
          await storeRequest('readwrite', (store) => store.put({ name, data }, key));
          stored(name, data);
        } catch (refused) {
          console.warn(`TRAXEL: ${name} could not be stored`, refused);
          if (!unkept.has(key)) failed.push(name);
          unkept.set(key, refusal(refused));
        }
      }
    }
    if (failed.length < changed.length) tellOtherTabs();
    if (failed.length > 0) reportUnkept(failed);
    return failed;
  }

  // One save at a time, in the order they were asked for.
  let saving = Promise.resolve([]);
  function save() {
    saving = saving.then(storeChangedFiles, storeChangedFiles);
    return saving;
  }

  function reportUnkept(names) {
    const text = names.map((name) => `${name} could not be kept in this browser: ${unkept.get(name.toUpperCase())}. ` +
      'It stays here until the page is closed; download it to keep it.').join(' ');
    message(text);
    if (page.state() === 'running') page.setStatus(text);
  }

  // The demo routes as the page's server has them: [name, bytes] pairs.
  async function fetchDemos() {
    try {
      const response = await fetch('demos/index.json');
      if (!response.ok) return [];
      const names = (await response.json()).filter(isRouteName);
      const files = await Promise.all(names.map((name) => fetch('demos/' + encodeURIComponent(name))));
      const out = [];
      for (let i = 0; i < names.length; i++) {
        if (files[i].ok) out.push([names[i], new Uint8Array(await files[i].arrayBuffer())]);
      }
      return out;
    } catch (error) {
      console.warn('TRAXEL: the demo routes could not be fetched', error);
      return [];
    }
  }

  // Started as soon as the page loads, while the WebAssembly loads: the
  // store, and on a first visit (no mark in the store) the demo routes.
  const early = (async () => {
    const store = await openStore();
    let copied = false;
    if (store) {
      try {
        copied = await new Promise((resolve, reject) => {
          const request = store.transaction(STORE, 'readonly').objectStore(STORE).count(DEMOS_COPIED);
          request.onsuccess = () => resolve(request.result > 0);
          request.onerror = () => reject(request.error);
        });
      } catch (error) {
        copied = false;
      }
    }
    return { store, demos: copied ? null : await fetchDemos() };
  })();

  // ---- Pictures -----------------------------------------------------------------------

  // Pictures of the stored files, by name, kept while the file is unchanged.
  const pictures = new Map();  // name -> { data, picture }
  function storedPicture(name) {
    const data = read(name);
    const kept = pictures.get(name);
    if (kept && sameBytes(kept.data, data)) return kept.picture;
    const picture = data.length === 0 ? null : routePicture(DRIVE, baseOf(name));
    pictures.set(name, { data, picture });
    return picture;
  }

  // ---- The list ------------------------------------------------------------------------

  function message(text) { $('files-message').textContent = text; }

  // An offer to undo the last deletion, while the list is shown.
  let undo = null;  // { name, data }

  function button(text, label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    if (label) b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  }

  function sizeText(bytes) { return bytes === 1 ? '1 byte' : `${bytes.toLocaleString('en')} bytes`; }

  function listRoutes() {
    const list = $('route-list');
    list.replaceChildren();
    const names = routeFiles();
    if (undo) {
      const item = document.createElement('li');
      item.className = 'undo';
      const text = document.createElement('span');
      text.textContent = `${undo.name} is deleted.`;
      item.append(text, button('Undo', `Undo deleting ${undo.name}`, undoDelete));
      list.append(item);
    }
    if (names.length === 0) {
      const item = document.createElement('li');
      item.className = 'empty';
      item.textContent = 'None yet: the builder writes one, or add one below.';
      list.append(item);
    }
    for (const name of names) list.append(routeItem(name));
    // Drawn once the list is on the screen, so that they never hold it up.
    requestAnimationFrame(() => setTimeout(redrawPictures, 0));
  }

  function routeItem(name) {
    const item = document.createElement('li');
    item.className = 'route';
    item.dataset.name = name;
    const size = FS.stat(DRIVE + '/' + name).size;
    const shown = size === 0 ? null : storedPicture(name);

    const picture = document.createElement('canvas');
    picture.className = 'picture';
    picture.setAttribute('role', 'img');
    const about = document.createElement('div');
    about.className = 'about';
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    const note = document.createElement('span');
    note.className = 'size';
    about.append(label, note);

    if (size === 0) {
      note.textContent = 'Empty: a builder run that stopped before writing it.';
      picture.setAttribute('aria-label', `${name} is empty`);
      picture.classList.add('none');
    } else if (shown === null) {
      note.textContent = `${sizeText(size)}; the runner cannot load it.`;
      picture.setAttribute('aria-label', `${name} cannot be loaded`);
      picture.classList.add('none');
    } else {
      note.textContent = sizeText(size);
      picture.setAttribute('aria-label', `The layout ${name}, as the runner shows it`);
    }
    const why = unkept.get(name.toUpperCase());
    if (why) {
      const warning = document.createElement('span');
      warning.className = 'unkept';
      warning.textContent = `Not kept in this browser (${why}): download it to keep it.`;
      about.append(warning);
    }

    const actions = document.createElement('div');
    actions.className = 'actions';
    const share = button('Share', `Share ${name}`, () => page.share(name));
    share.disabled = shown === null;
    actions.append(share,
                   button('Download', `Download ${name}`, () => download(name)),
                   button('Delete', `Delete ${name}`, () => confirmDelete(item, name)));
    item.append(picture, about, actions);
    return item;
  }

  function redrawPictures() {
    if (page.state() !== 'choice') return;
    for (const item of document.querySelectorAll('#route-list li.route')) {
      const canvas = item.querySelector('canvas.picture');
      if (canvas.classList.contains('none')) continue;
      const picture = storedPicture(item.dataset.name);
      if (picture) drawPicture(canvas, picture);
    }
  }

  function download(name) {
    const url = URL.createObjectURL(new Blob([read(name)], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function confirmDelete(item, name) {
    const actions = item.querySelector('.actions');
    const question = document.createElement('span');
    question.className = 'question';
    question.textContent = `Delete ${name}?`;
    const yes = button('Delete', `Yes, delete ${name}`, () => remove(name));
    yes.classList.add('danger');
    const no = button('Keep', `Keep ${name}`, () => listRoutes());
    actions.replaceChildren(question, yes, no);
    no.focus();
  }

  // Deletes a route file here and in the store; other tabs drop it too.
  async function remove(name) {
    const key = name.toUpperCase();
    const data = read(name);
    if (database && known.has(key)) {
      try {
        await storeRequest('readwrite', (store) => store.delete(key));
      } catch (error) {
        message(`${name} could not be deleted from this browser's storage: ${refusal(error)}.`);
        return;
      }
    }
    FS.unlink(DRIVE + '/' + name);
    known.delete(key);
    unkept.delete(key);
    pictures.delete(name);
    undo = { name, data };
    message('');
    tellOtherTabs();
    listRoutes();
    const again = document.querySelector('#route-list .undo button');
    if (again) again.focus();
  }

  async function undoDelete() {
    if (!undo) return;
    const { name, data } = undo;
    undo = null;
    const stored = storedName(name);
    if (stored && !sameBytes(read(stored), data)) {
      message(`${name} was not brought back: another ${stored} has been stored since.`);
    } else {
      write(name, data);
      const failed = await save();
      if (failed.length === 0) message(`${name} is back.`);
    }
    listRoutes();
  }

  async function upload(file) {
    if (!isRouteName(file.name)) {
      message(`"${file.name}" is not a route file's name: 1 to 8 letters or digits, then .RR.`);
      return;
    }
    if (file.size > MAX_UPLOAD_BYTES) {
      message(`${file.name} is too large for a route file.`);
      return;
    }
    const stored = write(file.name, new Uint8Array(await file.arrayBuffer()));
    const failed = await save();
    listRoutes();
    if (failed.length === 0 && database) message(`${stored} is stored in this browser.`);
    else if (!database) message(`${stored} is here until the page is closed (this browser keeps no files for it).`);
  }

  $('upload').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) upload(file);
  });

  if (channel) {
    channel.onmessage = () => {
      if (page.state() === 'choice') take().then(() => { if (page.state() === 'choice') listRoutes(); });
    };
  }

  return {
    sameBytes,
    storedName,
    read,
    write,
    save,
    routeFiles,
    redrawPictures,
    message,
    get kept() { return database !== null; },

    // Opens the store, takes its files and, on a first visit, the demo
    // routes; these are stored in the background.
    async open() {
      FS = pcFiles();
      const { store, demos } = await early;
      database = store;
      await take();
      if (demos) {
        for (const [name, data] of demos) if (!storedName(name)) FS.writeFile(DRIVE + '/' + name, data);
      }
      opened = true;
      if (database && demos) {
        save().then((failed) => {
          if (failed.length > 0) return null;
          return storeRequest('readwrite', (s) => s.put(true, DEMOS_COPIED)).catch(() => {
            // The demos are copied again on the next visit: nothing is lost.
          });
        });
      } else if (!database) {
        const note = $('storage-note');
        note.textContent = 'This browser keeps no files for this page (some private windows allow none): ' +
          'route files last only until the page is closed. Download a layout to keep it.';
        note.hidden = false;
      }
    },

    // The list, shown with the choice; another tab may have stored or
    // deleted files meanwhile.
    showList() {
      listRoutes();
      take().then(() => { if (page.state() === 'choice') listRoutes(); });
    },

    // A program starts: the offer to undo a deletion ends.
    leaveList() {
      undo = null;
      message('');
    },

    // Before a program starts: what other tabs have stored since the files
    // were last taken (unless they are being opened now, which takes them).
    async takeIfStale() {
      if (!opened) return;
      if (performance.now() - lastTakenMs > 1000) await take();
    },
  };
}
