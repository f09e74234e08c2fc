// The extension's service worker: the toolbar button opens the side panel, and
// the button's context menu offers the about box and the Quillo website.

const ABOUT = "about";
const WEBSITE = "website";

function setUp() {
  chrome.sidePanel.setPanelBehavior({ openPanelOnActionClick: true }).catch(() => {});
  chrome.contextMenus.removeAll(() => {
    // Created in this order, "About..." stands above "Quillo Website".
    chrome.contextMenus.create({ id: ABOUT, title: "About...", contexts: ["action"] });
    chrome.contextMenus.create({ id: WEBSITE, title: "Quillo Website", contexts: ["action"] });
  });
}

chrome.runtime.onInstalled.addListener(setUp);
chrome.runtime.onStartup.addListener(setUp);

chrome.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId === ABOUT) {
    chrome.windows.create({ url: "about.html", type: "popup", width: 320, height: 160 });
  } else if (info.menuItemId === WEBSITE && tab && tab.id !== undefined) {
    chrome.tabs.update(tab.id, { url: chrome.runtime.getURL("website.html") });
  }
});
