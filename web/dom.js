// The page's elements: found by id, and made.

// The element of the page with this id.
export const $ = (id) => document.getElementById(id);

// A new element: tag, its class names, and its text when given.
export function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}
