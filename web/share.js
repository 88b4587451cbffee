// Layouts shared by link (see link.js): Share gives a stored file's link;
// opening a link checks it before anything is stored, then shows the
// layout's name and picture, and stores it only when asked. A stored file
// of the same name is never replaced without asking.
import { $, element } from './dom.js';
import { LONGEST_RUN, LinkError, canShare, isLink, linkFor, longestFragment, readLink } from './link.js';
import { baseOf, freeName } from './names.js';
import { checkRoute, files as pcFiles, largestRoute, routePicture } from './pc.js';
import { drawPicture } from './picture.js';

export { isLink };

const SHARE_DIR = '/shared';  // where a shared file waits while it is looked at

function pageAddress() { return location.origin + location.pathname; }

// The picture of a file that is not stored yet.
function pictureOfData(name, data) {
  const FS = pcFiles();
  try { FS.mkdir(SHARE_DIR); } catch (error) { /* there already */ }
  for (const old of FS.readdir(SHARE_DIR)) if (old !== '.' && old !== '..') FS.unlink(SHARE_DIR + '/' + old);
  FS.writeFile(SHARE_DIR + '/' + name, data);
  const picture = routePicture(SHARE_DIR, baseOf(name));
  FS.unlink(SHARE_DIR + '/' + name);
  return picture;
}

// Sharing on the page. files: the route files (files.js); showChoice(): shows
// the choice again, with the list, once a shared file is stored; hooks: {
// keys(): the programs' key table, watch(shared): plays a replay link's run }.
export function createShare(files, showChoice, hooks) {
  // ---- The dialog ----------------------------------------------------------------

  const dialog = $('share-dialog');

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
  function tooLong(why) {
    showDialog('This run is too long for a link', [
      element('p', null, `${why} Save this run as a file instead.`),
    ], [button('Close', close)]);
  }

  // With run (a key script), a replay link: the layout and the run on it;
  // a link longer than any the page reads is said before it is made.
  async function offer(name, run = null) {
    if (!canShare) {
      files.message('This browser cannot make share links.');
      return;
    }
    if (run !== null && run.length > LONGEST_RUN) {
      tooLong(`Its keys take ${run.length.toLocaleString('en')} bytes, and a link carries a run of at most ` +
              `${LONGEST_RUN.toLocaleString('en')}.`);
      return;
    }
    const link = await linkFor(pageAddress(), name, files.read(name), run);
    const most = longestFragment(largestRoute());
    const length = link.length - link.indexOf('#') - 1;
    if (length > most) {
      tooLong(`Its link would be ${length.toLocaleString('en')} characters after the #, and a link ` +
              `holds at most ${most.toLocaleString('en')}.`);
      return;
    }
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
    const whatTravels = run === null ? `sees ${name} and can keep it in their browser`
      : `watches this run on ${name} and can keep the layout`;
    showDialog(run === null ? `Share ${name}` : `Share this run on ${name}`, [
      element('p', null, `Whoever opens this link ${whatTravels}. The file ` +
                         `itself travels in the link (${link.length.toLocaleString('en')} characters), after the #, ` +
                         'which browsers never send to a server.'),
      field, said,
    ], buttons);
  }

  async function keep(name, data) {
    files.write(name, data);
    const failed = await files.save();
    close();
    showChoice();
    if (failed.length === 0 && files.kept) files.message(`${name} is stored in this browser.`);
    else if (!files.kept) files.message(`${name} is here until the page is closed (this browser keeps no files for it).`);
  }

  async function openLink(fragment) {
    history.replaceState(null, '', location.pathname + location.search);
    let shared;
    try {
      shared = await readLink(fragment, { largest: largestRoute(), check: checkRoute, keys: hooks.keys() });
    } catch (error) {
      const why = error instanceof LinkError ? error.message : 'it could not be read';
      showDialog('This link holds no layout', [
        element('p', null, `The link cannot be opened: ${why}. Nothing has been stored.`),
      ], [button('Close', close)]);
      return;
    }
    showShared(shared);
  }

  // The layout of a link (and its run), with what can be done with it.
  function showShared(shared, afterRun = false) {
    const { name, data, run } = shared;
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
    if (run && !afterRun) {
      const ticks = run.items.reduce((n, item) => n + (item.tick || 0), 0);
      about.textContent += `, and a run of ${Math.round(ticks / 18.2)} seconds on it`;
      buttons.push(button('Watch the run', () => {
        close();
        hooks.watch(shared);
      }));
    }
    const stored = files.storedName(name);
    if (stored && files.sameBytes(files.read(stored), data)) {
      if (afterRun) return;
      body.push(element('p', null, `This very file is already in this browser as ${stored}.`));
      buttons.push(button('Close', close));
    } else if (stored) {
      const other = freeName(name, (candidate) => files.storedName(candidate) !== null);
      body.push(element('p', 'clash', `A different ${stored} is already in this browser. ` +
                                      'Replace it with this one, or keep both?'));
      buttons.push(button(`Replace ${stored}`, () => keep(stored, data), 'danger'));
      if (other) buttons.push(button(`Keep both: store this as ${other}`, () => keep(other, data)));
      buttons.push(button('Not now', close));
    } else {
      buttons.push(button('Keep it in this browser', () => keep(name, data)));
      buttons.push(button('Not now', close));
    }
    const title = afterRun ? `Keep ${name}?` : run ? 'A run shared with you' : 'A layout shared with you';
    showDialog(title, body, buttons);
    drawPicture(picture, shown);
  }

  // After a shared run has been played: its layout offered to keep.
  function offerToKeep(name, data) { showShared({ name, data, run: null }, true); }

  return { offer, openLink, offerToKeep };
}
