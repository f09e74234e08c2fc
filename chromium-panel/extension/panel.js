// The side panel: the picture and "Login Here" until the host logged the user
// in, then the script tree with its pop-up menu, the selected script's function
// links and the output of the runs. The host (qiloexpbr, over native messaging)
// keeps the tree and runs the scripts; this page draws what it sends and relays
// its DevTools commands to the tab the panel belongs to.

const HOST = "org.quillo.qiloexpbr";
const IMAGES = {
  0: "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M3 1h7l3 3v11H3z" fill="#fff" stroke="#666"/></svg>'),
  1: "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><circle cx="5" cy="8" r="3.5" fill="none" stroke="#a07000" stroke-width="2"/><path d="M8 8h7M13 8v3M11 8v2" stroke="#a07000" stroke-width="2"/></svg>'),
  2: "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><circle cx="6.5" cy="6.5" r="4.5" fill="none" stroke="#2060c0" stroke-width="2"/><path d="M10 10l5 5" stroke="#2060c0" stroke-width="2.5"/></svg>'),
  4: "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 3h5l2 2h7v9H1z" fill="#f0c040" stroke="#a08020"/></svg>'),
};
const FOLDER = 4;

const ui = {
  loginView: document.getElementById("loginView"),
  login: document.getElementById("lblLogin"),
  tree: document.getElementById("tvQuillo"),
  menu: document.getElementById("pmTreeView"),
  status: document.getElementById("QuilloStatusBar"),
  functions: document.getElementById("functions"),
  functionsTitle: document.getElementById("functionsTitle"),
  functionLinks: document.getElementById("functionLinks"),
  output: document.getElementById("output"),
};
// The output pane keeps this many of the last lines.
const OUTPUT_LINES = 2000;
const items = {
  execute: document.getElementById("pmnuExecuteScript"),
  view: document.getElementById("pmnuViewScript"),
  deleteScript: document.getElementById("pmnuDeleteScript"),
  refresh: document.getElementById("pmnuRefresh"),
  createFolder: document.getElementById("pmnuCreateFolder"),
  deleteFolder: document.getElementById("pmnuDeleteFolder"),
};

let port = null;
let hostTabId = null;
let nodes = [];
let selected = -1;
const expanded = new Set();
let expandedInitialised = false;
let dragged = -1;

function setStatus(text) {
  ui.status.textContent = text;
}

function post(message) {
  if (port)
    port.postMessage(message);
}

// The tab the panel drives: ?tab=ID when given; else the active tab of the
// panel's window, or, when the panel is that tab, the one used last before it.
async function findHostTab() {
  const given = new URLSearchParams(location.search).get("tab");
  if (given)
    return Number(given);
  const self = await chrome.tabs.getCurrent();
  const tabs = await chrome.tabs.query({ currentWindow: true });
  const candidates = tabs.filter(t => (!self || t.id !== self.id) && !/^(chrome|chrome-extension|devtools):/.test(t.url || ""));
  const active = candidates.find(t => t.active);
  if (active)
    return active.id;
  candidates.sort((a, b) => (b.lastAccessed || 0) - (a.lastAccessed || 0));
  return candidates.length ? candidates[0].id : null;
}

function pathOf(index) {
  const parts = [];
  for (let i = index; i >= 0; i = nodes[i].parent)
    parts.unshift(nodes[i].caption);
  return parts.join("/");
}

function visible(index) {
  for (let p = nodes[index].parent; p >= 0; p = nodes[p].parent)
    if (!expanded.has(pathOf(p)))
      return false;
  return true;
}

function renderTree(message) {
  nodes = message.nodes;
  selected = message.selected;
  if (!expandedInitialised && nodes.length > 1) {
    // The user's node opens one level; "Generic" stays closed.
    const userRoot = nodes.findIndex((n, i) => i > 0 && n.parent < 0);
    if (userRoot > 0)
      expanded.add(pathOf(userRoot));
    expandedInitialised = true;
  }
  ui.tree.textContent = "";
  nodes.forEach((node, index) => {
    if (!visible(index))
      return;
    const li = document.createElement("li");
    li.dataset.index = index;
    li.style.paddingLeft = (4 + node.depth * 19) + "px";
    const hasChildren = nodes.some(n => n.parent === index);
    const toggle = document.createElement("span");
    toggle.className = "toggle";
    toggle.textContent = hasChildren ? (expanded.has(pathOf(index)) ? "\u25be" : "\u25b8") : "";
    toggle.addEventListener("click", event => {
      event.stopPropagation();
      const key = pathOf(index);
      expanded.has(key) ? expanded.delete(key) : expanded.add(key);
      renderTree({ nodes, selected });
    });
    const img = document.createElement("img");
    img.src = IMAGES[node.image] || IMAGES[0];
    li.append(toggle, img, document.createTextNode(node.caption));
    if (index === selected)
      li.classList.add("selected");
    li.draggable = node.image === 1 || node.image === 2;
    ui.tree.append(li);
  });
}

function select(index) {
  selected = index;
  for (const li of ui.tree.children)
    li.classList.toggle("selected", Number(li.dataset.index) === index);
  post({ type: "select", index });
}

// The links of the script at message.index; a click runs it with the link.
function renderFunctions(message) {
  const index = message.index;
  ui.functionLinks.textContent = "";
  const links = message.links || [];
  ui.functions.hidden = links.length === 0;
  ui.functionsTitle.textContent = message.title || "";
  for (const link of links) {
    const a = document.createElement("a");
    a.textContent = link.name;
    a.title = link.address;
    a.addEventListener("click", event => {
      event.preventDefault();
      post({ type: "function", index, address: link.address });
    });
    const li = document.createElement("li");
    li.append(a);
    ui.functionLinks.append(li);
  }
}

// One element per line, so that the oldest go without the pane being rebuilt.
function appendOutput(line) {
  ui.output.hidden = false;
  const atEnd = ui.output.scrollTop + ui.output.clientHeight >= ui.output.scrollHeight - 4;
  const div = document.createElement("div");
  div.textContent = line;
  ui.output.append(div);
  while (ui.output.childElementCount > OUTPUT_LINES)
    ui.output.firstElementChild.remove();
  if (atEnd)
    ui.output.scrollTop = ui.output.scrollHeight;
}

function nodeIndexAt(target) {
  const li = target.closest && target.closest("li");
  return li ? Number(li.dataset.index) : -1;
}

function showMenu(menu, x, y) {
  for (const [key, item] of Object.entries(items)) {
    const enabled = key in menu ? menu[key] : true;
    item.classList.toggle("disabled", !enabled);
  }
  ui.menu.style.left = x + "px";
  ui.menu.style.top = y + "px";
  ui.menu.hidden = false;
}

let menuAt = { x: 0, y: 0 };

ui.tree.addEventListener("click", event => {
  const index = nodeIndexAt(event.target);
  if (index >= 0)
    select(index);
});
ui.tree.addEventListener("dblclick", event => {
  const index = nodeIndexAt(event.target);
  if (index >= 0)
    post({ type: "execute", index });
});
ui.tree.addEventListener("contextmenu", event => {
  event.preventDefault();
  const index = nodeIndexAt(event.target);
  if (index >= 0)
    select(index);
  menuAt = { x: event.clientX, y: event.clientY };
  post({ type: "popup", index: selected });
});
ui.tree.addEventListener("keydown", event => {
  if (event.key === "F5") {
    event.preventDefault();
    post({ type: "refresh", index: selected });
  }
});
ui.tree.addEventListener("dragstart", event => {
  dragged = nodeIndexAt(event.target);
  event.dataTransfer.effectAllowed = "move";
  event.dataTransfer.setData("text/plain", String(dragged));
});
ui.tree.addEventListener("dragover", event => {
  const index = nodeIndexAt(event.target);
  if (dragged >= 0 && index >= 0 && (nodes[index].image === FOLDER || nodes[index].parent < 0))
    event.preventDefault();
});
ui.tree.addEventListener("drop", event => {
  event.preventDefault();
  const target = nodeIndexAt(event.target);
  if (dragged >= 0 && target >= 0)
    post({ type: "move", index: dragged, target });
  dragged = -1;
});

document.addEventListener("click", event => {
  if (!ui.menu.contains(event.target))
    ui.menu.hidden = true;
});
const commands = {
  execute: "execute", view: "view", deleteScript: "deleteScript",
  refresh: "refresh", createFolder: "createFolder", deleteFolder: "deleteFolder",
};
for (const [key, item] of Object.entries(items)) {
  item.addEventListener("click", () => {
    if (item.classList.contains("disabled"))
      return;
    ui.menu.hidden = true;
    post({ type: commands[key], index: selected });
  });
}

ui.login.addEventListener("click", () => post({ type: "login" }));

// DevTools over the debugger: the host's commands to the tab (or one of its
// frames' sessions), and the tab's replies and events back.
async function attach() {
  try {
    hostTabId = await findHostTab();
    if (hostTabId === null)
      throw new Error("no tab to attach to");
    await chrome.debugger.attach({ tabId: hostTabId }, "1.3");
    const targets = await chrome.debugger.getTargets();
    const target = targets.find(t => t.tabId === hostTabId && t.type === "page");
    const tab = await chrome.tabs.get(hostTabId);
    post({ type: "attached", targetId: target ? target.id : "", url: tab.url || "", title: tab.title || "" });
  } catch (e) {
    post({ type: "attachFailed", error: String(e.message || e) });
  }
}

function relay(message) {
  const debuggee = { tabId: hostTabId };
  if (message.sessionId)
    debuggee.sessionId = message.sessionId;
  chrome.debugger.sendCommand(debuggee, message.method, message.params || {})
    .then(result => post({ type: "cdp", message: { id: message.id, result: result || {} } }))
    .catch(e => post({ type: "cdp", message: { id: message.id, error: { message: String(e.message || e) } } }));
}

chrome.debugger.onEvent.addListener((source, method, params) => {
  if (source.tabId !== hostTabId)
    return;
  const message = { method, params: params || {} };
  if (source.sessionId)
    message.sessionId = source.sessionId;
  post({ type: "cdp", message });
});
chrome.debugger.onDetach.addListener((source, reason) => {
  if (source.tabId === hostTabId)
    post({ type: "detached", reason });
});
// A closed tab may end before its debugger says so.
chrome.tabs.onRemoved.addListener(tabId => {
  if (tabId === hostTabId)
    post({ type: "detached", reason: "target_closed" });
});

function hideBar() {
  if (hostTabId !== null)
    chrome.debugger.detach({ tabId: hostTabId }).catch(() => {});
  hostTabId = null;
  window.close();
}

function onHostMessage(message) {
  switch (message.type) {
  case "cdp": relay(message.message); break;
  case "tree":
    ui.loginView.hidden = true;
    ui.tree.hidden = false;
    renderTree(message);
    break;
  case "menu": showMenu(message.menu, menuAt.x, menuAt.y); break;
  case "functions": renderFunctions(message); break;
  case "output": appendOutput(message.line); break;
  case "outputCleared": ui.output.textContent = ""; break;
  case "status": setStatus(message.text); break;
  case "attach": attach(); break;
  case "hideBar": hideBar(); break;
  case "error": console.warn("Quillo host:", message.error); break;
  default: break;
  }
}

function connect() {
  port = chrome.runtime.connectNative(HOST);
  port.onMessage.addListener(onHostMessage);
  port.onDisconnect.addListener(() => {
    const why = chrome.runtime.lastError ? chrome.runtime.lastError.message : "it ended";
    port = null;
    setStatus("The Quillo host is not available: " + why);
  });
}

connect();
