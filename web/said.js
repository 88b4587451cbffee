// What the screen says, for a person who does not see it: the lines the
// web host announces (the same lines --describe writes; see
// hosts/core/announcer.h) go to a live region that a screen reader speaks,
// and on request the screen's rows go to a list that it reads line by line.

import { $, element } from './dom.js';

// The live region keeps this many lines: enough to read back what was
// said lately, never a page that grows for as long as trains run.
const KEPT = 200;

export function createSaid() {
  const log = $('said');
  const view = $('text-view');
  const rows = $('text-rows');
  const toggle = $('text-toggle');

  function showRows(text) {
    const lines = text.split('\n').slice(0, 25);
    rows.replaceChildren(...lines.flatMap((line, row) => {
      if (line.trim() === '') return [];
      const item = element('li', '', line);
      item.value = row + 1;
      return [item];
    }));
    if (rows.childElementCount === 0) rows.append(element('li', 'blank', 'The screen holds no text.'));
  }

  return {
    // One announcement.
    announce(line) {
      log.append(element('p', '', line));
      while (log.childElementCount > KEPT) log.firstElementChild.remove();
    },
    // A program starts: nothing said before it is said again.
    clear() {
      log.replaceChildren();
      rows.replaceChildren();
      this.close();
    },
    lines() { return Array.from(log.children, (p) => p.textContent); },
    // The screen's rows came, as the page asked for them.
    screenText(text) {
      showRows(text);
      view.hidden = false;
      toggle.setAttribute('aria-expanded', 'true');
      $('text-view-title').focus();
    },
    // The text view is closed again.
    close() {
      view.hidden = true;
      toggle.setAttribute('aria-expanded', 'false');
    },
    shown() { return !view.hidden; },
  };
}
