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
import { byName, isRouteName, routeExtension, sameName, baseOf } from './names.js';
import { drawPicture } from './picture.js';
import { DRIVE, checkRoute, files as pcFiles, routePicture } from './pc.js';
import { ArchiveError, askToKeepStorage, filesOfZip, zipOf } from './keep.js';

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
  const TAKE_BUDGET_MS = 10;
  // One take at a time, in the order they were asked for; each resolves
  // with whether it changed any file here.
  let taking = Promise.resolve(false);
  function take() {
    taking = taking.then(takeOnce, takeOnce);
    return taking;
  }

  async function takeOnce() {
    if (!database) return false;
    lastTakenMs = performance.now();
    // One request, so that the entries are of one moment: each file's key
    // is its name in capitals.
    let values;
    try {
      values = await storeRequest('readonly', (store) => store.getAll());
    } catch (error) {
      console.warn('TRAXEL: the stored files could not be read', error);
      return false;
    }
    const entries = values.filter((value) => value && typeof value.name === 'string')
      .map((value) => [value.name.toUpperCase(), value]);
    const stored = new Set();
    let changed = false;
    // The files here by key, read once; the page answers between parts of
    // about TAKE_BUDGET_MS, however many files there are.
    const local = new Map(routeFiles().map((name) => [name.toUpperCase(), name]));
    let started = performance.now();
    for (const [key, value] of entries) {
      if (performance.now() - started >= TAKE_BUDGET_MS) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        started = performance.now();
      }
      if (key === DEMOS_COPIED || !value || !isRouteName(value.name)) continue;
      stored.add(key);
      const data = new Uint8Array(value.data);
      if (sameBytes(known.get(key), data)) continue;
      const here = local.get(key);
      if (here !== undefined && here !== value.name) FS.unlink(DRIVE + '/' + here);
      local.set(key, value.name);
      FS.writeFile(DRIVE + '/' + value.name, data);
      known.set(key, data);
      unkept.delete(key);
      changed = true;
    }
    for (const [key, data] of [...known]) {
      if (stored.has(key)) continue;
      known.delete(key);
      const here = local.get(key);
      if (here !== undefined && sameBytes(read(here), data)) {
        FS.unlink(DRIVE + '/' + here);
        changed = true;
      }
    }
    return changed;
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
    if (failed.length < changed.length) {
      tellOtherTabs();
      if (opened) storedOwnLayout(changed.map(([name]) => name).filter((name) => !failed.includes(name)));
    }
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

  // A picture takes the runner a few milliseconds to draw, so the list's
  // pictures are drawn only as they come into view (or near it), a few at
  // a time: never more than about DRAW_BUDGET_MS of them in one task, so
  // that the page answers between two, however many files are stored.
  const DRAW_BUDGET_MS = 10;
  const toDraw = new Map();  // canvas in or near view whose picture is not drawn at its size -> its size, or null
  let drawTimer = 0;
  const observer = typeof IntersectionObserver === 'undefined' ? null : new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting) toDraw.set(entry.target, entry.boundingClientRect);
      else toDraw.delete(entry.target);
    }
    drawSoon();
  }, { rootMargin: '200px 0px' });

  function drawSoon() {
    if (drawTimer === 0 && toDraw.size > 0) drawTimer = setTimeout(drawSome, 0);
  }

  function drawSome() {
    drawTimer = 0;
    const started = performance.now();
    for (const [canvas, box] of toDraw) {
      toDraw.delete(canvas);
      if (!canvas.isConnected || page.state() !== 'choice') continue;
      drawItemPicture(canvas, box);
      if (performance.now() - started >= DRAW_BUDGET_MS) break;
    }
    drawSoon();
  }

  function drawItemPicture(canvas, box) {
    const item = canvas.closest('li.route');
    const name = item.dataset.name;
    const picture = storedPicture(name);
    if (picture) {
      drawPicture(canvas, picture, box && box.width > 0 ? box : undefined);
      return;
    }
    // The runner cannot load it: said, and nothing to share.
    canvas.classList.add('none');
    canvas.setAttribute('aria-label', `${name} cannot be loaded`);
    item.querySelector('.size').textContent = `${sizeText(read(name).length)}; the runner cannot load it.`;
    const share = item.querySelector('button.share');
    if (share) share.disabled = true;
  }

  // A picture of the list is drawn (again) when it comes into view.
  function watchPicture(canvas) {
    if (observer) {
      observer.unobserve(canvas);
      observer.observe(canvas);
    } else {
      toDraw.set(canvas, null);
    }
  }

  // Every picture of the list again (their size has changed).
  function watchPictures() {
    toDraw.clear();
    for (const canvas of document.querySelectorAll('#route-list canvas.picture:not(.none)')) watchPicture(canvas);
    drawSoon();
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

  // The list is made a part at a time, each in a task of about
  // LIST_BUDGET_MS, so that a thousand files never hold the page up.
  const LIST_BUDGET_MS = 12;
  let listing = 0;  // the timer of the list's next part

  function listRoutes() {
    clearTimeout(listing);
    listing = 0;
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
    toDraw.clear();
    let next = 0;
    const part = () => {
      listing = 0;
      if (page.state() !== 'choice') return;
      const started = performance.now();
      const items = document.createDocumentFragment();
      const canvases = [];
      do {
        const item = routeItem(names[next++]);
        items.append(item);
        const canvas = item.querySelector('canvas.picture:not(.none)');
        if (canvas) canvases.push(canvas);
      } while (next < names.length && performance.now() - started < LIST_BUDGET_MS);
      list.append(items);
      canvases.forEach(watchPicture);
      drawSoon();
      if (next < names.length) listing = setTimeout(part, 0);
    };
    if (names.length > 0) part();
  }

  function routeItem(name) {
    const item = document.createElement('li');
    item.className = 'route';
    item.dataset.name = name;
    const size = FS.stat(DRIVE + '/' + name).size;
    // Whether the runner can read it at all (its records, checked at once);
    // its picture comes when it is in view.
    const readable = size > 0 && checkRoute(read(name)) === 0;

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
    } else if (!readable) {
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
    if (size > 0) {
      const share = button('Share', `Share ${name}`, () => page.share(name));
      share.classList.add('share');
      share.disabled = !readable;
      actions.append(share, button('Download', `Download ${name}`, () => download(name)));
    }
    // An empty file holds nothing to share or keep: only Delete.
    actions.append(button('Delete', `Delete ${name}`, () => confirmDelete(item, name)));
    item.append(picture, about, actions);
    return item;
  }

  function redrawPictures() {
    if (page.state() === 'choice') watchPictures();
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
      message(`"${file.name}" is not a route file's name: 1 to 8 letters or digits, then ${routeExtension()}.`);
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

  // ---- Many files at once, and storage that lasts ----------------------------------

  const MAX_ARCHIVE_BYTES = 64 << 20;

  // "Add route files": route files and zip archives of them (as Download all
  // makes), all stored at once; what was refused is said by name.
  async function uploadMany(chosen) {
    if (chosen.length === 1 && !/\.zip$/i.test(chosen[0].name)) {
      await upload(chosen[0]);
      return;
    }
    const taken = [];
    const refused = [];
    for (const file of chosen) {
      if (/\.zip$/i.test(file.name)) {
        if (file.size > MAX_ARCHIVE_BYTES) {
          refused.push(`${file.name} (too large)`);
          continue;
        }
        try {
          for (const [name, data] of await filesOfZip(new Uint8Array(await file.arrayBuffer()), MAX_UPLOAD_BYTES)) {
            if (isRouteName(name)) taken.push([name, data]);
            else refused.push(`${name} in ${file.name} (not a route file's name)`);
          }
        } catch (error) {
          if (!(error instanceof ArchiveError)) throw error;
          refused.push(`${file.name} (${error.message})`);
        }
      } else if (!isRouteName(file.name)) {
        refused.push(`${file.name} (not a route file's name)`);
      } else if (file.size > MAX_UPLOAD_BYTES) {
        refused.push(`${file.name} (too large for a route file)`);
      } else {
        taken.push([file.name, new Uint8Array(await file.arrayBuffer())]);
      }
    }
    const stored = taken.map(([name, data]) => write(name, data));
    const failed = await save();
    listRoutes();
    const count = stored.length === 1 ? '1 route file' : `${stored.length} route files`;
    let said = database ? `${count} stored in this browser` : `${count} here until the page is closed`;
    if (stored.length > 0) said += `: ${stored.join(', ')}`;
    said += '.';
    if (refused.length > 0) said += ` Not added: ${refused.join('; ')}.`;
    if (failed.length === 0) message(said);
  }

  $('upload').addEventListener('change', (event) => {
    const chosen = [...event.target.files];
    event.target.value = '';
    if (chosen.length > 0) uploadMany(chosen);
  });

  // "Download all": every route file in one zip archive.
  $('download-all').addEventListener('click', () => {
    const all = routeFiles().map((name) => [name, read(name)]);
    const url = URL.createObjectURL(new Blob([zipOf(all)], { type: 'application/zip' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'traxel-routes.zip';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  });

  // Once a person has stored a layout of their own (not a demo route as it
  // came), the browser is asked to keep the page's storage, and the page
  // says what it answered, with what to do where it may clear it.
  const demoBytes = new Map();  // key -> a demo route's bytes as it came
  let askedToKeep = false;
  function storedOwnLayout(names) {
    if (askedToKeep || !database) return;
    if (!names.some((name) => !sameBytes(demoBytes.get(name.toUpperCase()), read(name)))) return;
    askedToKeep = true;
    askToKeepStorage().then((answer) => {
      const note = $('storage-note');
      note.textContent = answer === 'kept'
        ? 'This browser has agreed to keep your layouts: it will not clear them to make room.'
        : 'This browser may clear what this page stores when space runs short or after some weeks without ' +
          'a visit. To keep your layouts, add this page to your home screen (Install, or Add to Home Screen), ' +
          'or use Download all now and then.';
      note.dataset.answer = answer;
      note.hidden = false;
    });
  }

  if (channel) {
    channel.onmessage = () => {
      if (page.state() === 'choice') take().then((changed) => { if (changed && page.state() === 'choice') listRoutes(); });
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
        for (const [name, data] of demos) demoBytes.set(name.toUpperCase(), data);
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
      // (Taken a moment ago when the page has just opened.)
      if (performance.now() - lastTakenMs < 1000) return;
      take().then((changed) => { if (changed && page.state() === 'choice') listRoutes(); });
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
