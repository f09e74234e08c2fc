// Quillo page agent. Runs in an isolated world of every frame: the page's own scripts
// share the DOM with it but not its globals or prototypes. QuilloAgent.call takes a JSON
// request and returns a JSON reply; events (frame loads, clicks) go to the host through
// a notifier the host provides.
(function () {
  'use strict';
  if (globalThis.QuilloAgent)
    return;

  // Trim as the scripts expect: every character up to and including the blank.
  const trim = (s) => String(s).replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, '');
  const text = (v) => (v === undefined || v === null) ? '' : String(v);

  function read(el, name) {
    switch (name) {
    case 'name':
      return text(el.getAttribute('name'));
    case 'tagName':
      return text(el.tagName).toUpperCase();
    case 'innerText':
      return text(el.innerText !== undefined ? el.innerText : el.textContent);
    case 'outerText':
      return text(el.outerText !== undefined ? el.outerText : el.textContent);
    case 'type':
      return text(el.type !== undefined ? el.type : el.getAttribute('type'));
    case 'checked':
      return !!el.checked;
    case 'selectedIndex':
      return el.selectedIndex !== undefined ? el.selectedIndex : -1;
    case 'href':
      return text(el.href !== undefined && typeof el.href === 'string' ? el.href : el.getAttribute('href'));
    default: {
      const v = el[name];
      if (v !== undefined && v !== null && typeof v !== 'object' && typeof v !== 'function')
        return typeof v === 'boolean' || typeof v === 'number' ? v : String(v);
      return text(el.getAttribute(name));
    }
    }
  }

  function describe(el, props) {
    const out = {};
    if (!el)
      return null;
    for (const p of props)
      out[p] = read(el, p);
    return out;
  }

  // A condition: {prop, op: 'eq' | 'contains' | 'notIn', value | values, trim, upper}.
  function holds(el, c) {
    let v = text(read(el, c.prop));
    if (c.trim)
      v = trim(v);
    if (c.upper)
      v = v.toUpperCase();
    switch (c.op || 'eq') {
    case 'eq': return v === text(c.value);
    case 'contains': return v.indexOf(text(c.value)) >= 0;
    case 'notIn': return (c.values || []).indexOf(v) < 0;
    }
    throw new Error('unknown condition ' + c.op);
  }

  // Documents of the top document's frames, in frame order; frames of another origin
  // cannot be entered and are left out.
  function frameDocuments() {
    const docs = [];
    for (let i = 0; i < window.frames.length; ++i) {
      try {
        const d = window.frames[i].document;
        if (d)
          docs.push(d);
      } catch (e) { /* another origin */ }
    }
    return docs;
  }

  function search(req) {
    const docs = req.scope === 'frames' ? frameDocuments() : [document];
    const where = req.where || [];
    for (const tag of req.tags) {
      const found = [];
      for (const doc of docs) {
        const list = doc.getElementsByTagName(tag);
        for (let i = 0; i < list.length; ++i) {
          if (where.every((c) => holds(list[i], c))) {
            found.push(list[i]);
            if (req.first)
              return found;
          }
        }
      }
      if (found.length)
        return found;
    }
    return [];
  }

  function click(el) {
    if (typeof el.click === 'function')
      el.click();
    else
      el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
  }

  function act(el, action) {
    switch (action.type) {
    case 'none': return;
    case 'click': click(el); return;
    case 'focus': el.focus(); return;
    case 'setValue': el.value = text(action.value); if (action.focus) el.focus(); return;
    case 'selectValue': el.value = text(action.value); return;
    case 'selectIndex': el.selectedIndex = Number(action.value); return;
    case 'submit': HTMLFormElement.prototype.submit.call(el); return;
    }
    throw new Error('unknown action ' + action.type);
  }

  // Form fields as the recorder compares them: INPUT (not hidden), then SELECT.
  function formFields() {
    const fields = [];
    for (const el of document.getElementsByTagName('INPUT')) {
      const type = text(el.type).toUpperCase();
      if (type === 'HIDDEN')
        continue;
      fields.push({ name: read(el, 'name'), value: text(el.value), tagName: 'INPUT', type,
                    checked: type === 'CHECKBOX' ? !!el.checked : false });
    }
    for (const el of document.getElementsByTagName('SELECT'))
      fields.push({ name: read(el, 'name'), value: String(el.selectedIndex), tagName: 'SELECT',
                    type: text(el.type).toUpperCase(), checked: false });
    return fields;
  }

  const ops = {
    // Elements by tag and conditions; reads the asked properties of each match before
    // acting on it.
    find(req) {
      const matches = [];
      const action = req.action || { type: 'none' };
      for (const el of search(req)) {
        matches.push(describe(el, req.read || []));
        act(el, action);
      }
      return { matches };
    },
    // Cell of the n-th table in document order (nested tables count).
    tableCell(req) {
      const tables = document.getElementsByTagName('TABLE');
      const t = tables[req.table];
      if (!Number.isInteger(req.table) || req.table < 0 || !t)
        return { found: false };
      const row = Number.isInteger(req.row) && req.row >= 0 ? t.rows[req.row] : undefined;
      const cell = row && Number.isInteger(req.cell) && req.cell >= 0 ? row.cells[req.cell] : undefined;
      if (!cell)
        return { found: false };
      return { found: true, innerText: read(cell, 'innerText'), outerHTML: cell.outerHTML };
    },
    maps() {
      const maps = [];
      for (const m of document.getElementsByTagName('MAP')) {
        const areas = [];
        for (const a of m.areas)
          areas.push({ alt: text(a.alt), href: text(a.href) });
        maps.push({ name: read(m, 'name'), areas });
      }
      return { maps };
    },
    // Walks every form's elements by index and sets INPUT fields by their type.
    fillForms(req) {
      let count = 0;
      for (let f = 0; f < document.forms.length; ++f) {
        const elements = document.forms[f].elements;
        for (let i = 0; i < elements.length; ++i) {
          try {
            const el = elements[i];
            if (el.tagName !== 'INPUT' || !Object.prototype.hasOwnProperty.call(req.byType, el.type))
              continue;
            el.value = text(req.byType[el.type]);
            ++count;
          } catch (e) { /* the walk goes on */ }
        }
      }
      return { count };
    },
    active() {
      return { element: describe(document.activeElement, activeProps) };
    },
    snapshot() {
      return { fields: formFields() };
    },
    bodyZoom(req) {
      const body = document.getElementsByTagName('BODY')[0];
      if (!body)
        return { done: false };
      body.style.zoom = text(req.zoom);
      return { done: true };
    },
    html() {
      const dt = document.doctype;
      const head = dt ? '<!DOCTYPE ' + dt.name + (dt.publicId ? ' PUBLIC "' + dt.publicId + '"' : '') +
                        (dt.systemId ? ' "' + dt.systemId + '"' : '') + '>\n' : '';
      return { html: head + (document.documentElement ? document.documentElement.outerHTML : ''),
               charset: document.characterSet };
    },
    frames() {
      const frames = [];
      for (let i = 0; i < window.frames.length; ++i) {
        let url = '';
        let reachable = true;
        try { url = window.frames[i].location.href; } catch (e) { reachable = false; }
        frames.push({ url, reachable });
      }
      return { frames };
    },
    // Whether clicks are reported to the host (the host's setting, in this world).
    clicks(req) {
      globalThis.__quilloClicks = req.on === true;
      return {};
    },
    ping() {
      return { url: location.href, readyState: document.readyState, title: document.title };
    },
  };

  const activeProps = ['tagName', 'outerText', 'innerText', 'value', 'type', 'name', 'href', 'checked', 'outerHTML',
                       'innerHTML'];

  // Host notification: a DevTools binding, or console messages marked with the key the
  // host gave this world.
  const pending = [];
  let sink = null;
  function notify(message) {
    const json = JSON.stringify(message);
    if (!sink)
      connectHost();
    if (sink)
      sink(json);
    else
      pending.push(json);
  }
  function connectHost() {
    if (typeof globalThis.__quilloNotify === 'function') {
      sink = (json) => globalThis.__quilloNotify(json);
    } else if (typeof globalThis.__quilloConsoleKey === 'string') {
      const key = globalThis.__quilloConsoleKey;
      const debug = console.debug.bind(console);
      sink = (json) => debug(key + json);
    }
    while (sink && pending.length)
      sink(pending.shift());
  }

  const isTop = window === window.top;
  const loaded = () => notify({ event: 'load', url: location.href, top: isTop, title: isTop ? document.title : '' });
  // A shown top document reports once its first frame is drawn: a dialog a page
  // script opens before that may never reach the browser.
  const afterFrame = () => {
    if (isTop && document.visibilityState === 'visible')
      requestAnimationFrame(() => setTimeout(loaded, 0));
    else
      loaded();
  };
  window.addEventListener('load', afterFrame);
  // A page restored from the back-forward cache gets no load event.
  window.addEventListener('pageshow', (e) => { if (e.persisted) loaded(); });
  if (isTop) {
    window.addEventListener('click', (e) => {
      if (globalThis.__quilloClicks !== true)
        return;
      // The fields are read now: the click may be about to leave the page.
      let fields = [];
      try { fields = formFields(); } catch (err) { /* reported without them */ }
      // trusted: the user clicked, not the page's own scripts.
      notify({ event: 'click', trusted: e.isTrusted, active: describe(document.activeElement, activeProps),
               target: describe(e.target instanceof Element ? e.target : null, activeProps), fields });
    }, true);
  }

  globalThis.QuilloAgent = {
    call(json) {
      try {
        const req = JSON.parse(json);
        const op = ops[req.op];
        if (!op)
          throw new Error('unknown operation ' + req.op);
        return JSON.stringify({ ok: true, result: op(req) });
      } catch (e) {
        return JSON.stringify({ ok: false, error: String(e && e.message ? e.message : e) });
      }
    },
  };
  connectHost();
})();
