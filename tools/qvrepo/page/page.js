
"use strict";
// The catalogue page: reads the catalogue embedded in the page, lists it by
// category and narrows the list as the user types. Every text of the catalogue
// reaches the document through textContent and attributes set from script,
// never as markup.
//
// Rows are added in batches as the end of the list scrolls near: a catalogue of
// tens of thousands of packages then costs one batch of rows at load and on
// each keystroke, not the whole list. The time of each step is left as a
// performance entry ("qv-parsed", "qv-rendered", "qv-filter") for measurements.
(() => {
  const kBatch = 60;
  const kNumber = new Intl.NumberFormat("en");
  const byId = (id) => document.getElementById(id);
  const ui = {
    filter: byId("filter"),
    list: byId("list"),
    chips: byId("categories"),
    summary: byId("summary"),
    empty: byId("empty"),
    more: byId("more"),
  };

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // A package's search text: its id, name, description and part ids in lower
  // case, made when first needed (most are made while the page is idle after
  // it has shown the first rows).
  function searchText(p) {
    if (p.search === undefined) {
      p.search = [p.id, p.name, p.description].concat(p.parts.map((part) => part.id)).join("\n").toLowerCase();
    }
    return p.search;
  }

  function prepareSearch(packages, from) {
    const end = Math.min(from + 2000, packages.length);
    for (let i = from; i < end; i++) searchText(packages[i]);
    if (end < packages.length) setTimeout(() => prepareSearch(packages, end), 0);
  }

  // Categories in the catalogue's order, each with its packages.
  function load() {
    const data = JSON.parse(byId("catalogue").textContent);
    const categories = new Map();
    const category = (id, name) => {
      if (!categories.has(id)) {
        categories.set(id, { id, name: name || id || "Other", packages: [], shown: 0, chip: null });
      }
      return categories.get(id);
    };
    for (const c of data.categories) category(c.id, c.name);
    for (const p of data.packages) {
      p.cat = category(p.category, p.category);
      p.cat.packages.push(p);
    }
    return {
      categories: [...categories.values()].filter((c) => c.packages.length > 0),
      packages: data.packages,
    };
  }

  const state = {
    catalogue: null,
    terms: [],
    selected: null,   // the category the user picked, or null for all
    matches: [],      // the packages to show, in list order
    rendered: 0,
    lastCategory: null,  // the category of the last row added, and its list
    lastList: null,
    allChip: null,
  };

  function chip(label, count, category) {
    const button = el("button", "chip", label);
    button.type = "button";
    button.append(el("span", "count", count));
    button.addEventListener("click", () => {
      state.selected = state.selected === category ? null : category;
      applyFilter();
    });
    return button;
  }

  function buildChips() {
    const all = chip("All", "", null);
    state.allChip = all;
    ui.chips.append(all);
    for (const c of state.catalogue.categories) {
      c.chip = chip(c.name, "", c);
      ui.chips.append(c.chip);
    }
  }

  // A typed filter is a list of words that must all occur, ignoring case: what
  // a person expects of a filter box (the package manager's own -l filter is
  // exact, for scripts).
  function matches(p) {
    for (const term of state.terms) {
      if (!searchText(p).includes(term)) return false;
    }
    return true;
  }

  function updateChips(total) {
    state.allChip.lastChild.textContent = kNumber.format(total);
    state.allChip.setAttribute("aria-pressed", String(state.selected === null));
    for (const c of state.catalogue.categories) {
      c.chip.lastChild.textContent = kNumber.format(c.shown);
      c.chip.setAttribute("aria-pressed", String(state.selected === c));
      c.chip.hidden = c.shown === 0 && state.selected !== c;
    }
  }

  function updateSummary() {
    const { categories } = state.catalogue;
    const total = state.catalogue.packages.length;
    const shown = state.matches.length;
    ui.summary.textContent = state.terms.length === 0 && state.selected === null
      ? `${kNumber.format(total)} packages in ${kNumber.format(categories.length)} categories`
      : `${kNumber.format(shown)} of ${kNumber.format(total)} packages`;
    ui.empty.hidden = shown > 0;
    if (shown === 0) {
      ui.empty.textContent = state.terms.length > 0
        ? `No package matches \u201c${ui.filter.value.trim()}\u201d.`
        : "No package here.";
    }
  }

  function applyFilter() {
    const start = performance.now();
    state.terms = ui.filter.value.toLowerCase().split(/\s+/).filter((t) => t.length > 0);
    state.matches = [];
    let total = 0;
    for (const c of state.catalogue.categories) {
      c.shown = 0;
      for (const p of c.packages) {
        if (!matches(p)) continue;
        c.shown++;
        if (state.selected === null || state.selected === c) state.matches.push(p);
      }
      total += c.shown;
    }
    updateChips(total);
    updateSummary();
    ui.list.replaceChildren();
    if (window.scrollY > 0) window.scrollTo(0, 0);  // the new list from its start
    state.rendered = 0;
    state.lastCategory = null;
    renderMore();
    performance.measure("qv-filter", { start });
  }

  function metaText(p) {
    const parts = [p.id];
    if (p.version) parts.push(p.version);
    parts.push(`${p.size} MB`);
    return parts.join(" \u00b7 ");
  }

  function partsLine(p) {
    const line = el("p", "parts", "Parts: ");
    for (const part of p.parts) {
      const item = el("span", "part", part.id);
      if (part.description) item.title = part.description;
      line.append(item);
    }
    return line;
  }

  function row(p) {
    const item = el("li", "pkg");
    item.dataset.id = p.id;
    const head = el("div", "head");
    head.append(el("h3", "name", p.name || p.id), el("span", "meta", metaText(p)));
    item.append(head);
    if (p.description) item.append(el("p", "desc", p.description));
    if (p.parts.length > 0) item.append(partsLine(p));
    const install = el("div", "install");
    const button = el("button", "copy", "Copy");
    button.type = "button";
    button.title = "Copy the install command";
    install.append(el("code", "", p.install), button);
    item.append(install);
    return item;
  }

  function section(c) {
    const node = el("section", "category");
    const heading = el("h2", "", c.name);
    heading.append(el("span", "count", kNumber.format(c.shown)));
    state.lastList = el("ul", "packages");
    node.append(heading, state.lastList);
    state.lastCategory = c;
    return node;
  }

  // Adds the next batch of rows; the observer asks again while the end of the
  // list stays near the screen.
  function renderMore() {
    const end = Math.min(state.rendered + kBatch, state.matches.length);
    const sections = document.createDocumentFragment();
    for (let i = state.rendered; i < end; i++) {
      const p = state.matches[i];
      if (p.cat !== state.lastCategory) sections.append(section(p.cat));
      state.lastList.append(row(p));
    }
    ui.list.append(sections);
    state.rendered = end;
    observer.unobserve(ui.more);
    if (state.rendered < state.matches.length) observer.observe(ui.more);
  }

  const observer = new IntersectionObserver((entries) => {
    if (entries.some((e) => e.isIntersecting)) renderMore();
  }, { rootMargin: "1200px 0px" });

  function copyBySelection(text) {
    const area = el("textarea", "offscreen");
    area.value = text;
    area.readOnly = true;
    document.body.append(area);
    area.select();
    let ok = false;
    try {
      ok = document.execCommand("copy");
    } catch (e) {
      ok = false;
    }
    area.remove();
    return ok;
  }

  // The clipboard API where the page is a secure context (file:// and https),
  // the older copy command elsewhere; when both fail the command is selected
  // for the user to copy.
  async function copy(button) {
    const code = button.previousElementSibling;
    const text = code.textContent;
    let ok = false;
    try {
      if (navigator.clipboard && window.isSecureContext) {
        await navigator.clipboard.writeText(text);
        ok = true;
      }
    } catch (e) {
      ok = false;
    }
    if (!ok) ok = copyBySelection(text);
    if (!ok) window.getSelection().selectAllChildren(code);
    button.textContent = ok ? "Copied" : "Press Ctrl+C";
    setTimeout(() => { button.textContent = "Copy"; }, 1500);
  }

  function start() {
    try {
      state.catalogue = load();
    } catch (e) {
      ui.empty.hidden = false;
      ui.empty.textContent = "The catalogue in this page cannot be read.";
      return;
    }
    performance.mark("qv-parsed");
    buildChips();
    ui.filter.addEventListener("input", applyFilter);
    ui.list.addEventListener("click", (e) => {
      const button = e.target.closest("button.copy");
      if (button) copy(button);
    });
    applyFilter();
    performance.mark("qv-rendered");
    setTimeout(() => prepareSearch(state.catalogue.packages, 0), 0);
  }

  start();
})();
