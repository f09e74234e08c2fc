// One worker of the batch benchmark's Playwright side: the flow of
// bench/flow/playwright_flow.js for ROWS rows, as Playwright Test runs tests in a
// worker process: one browser for the worker, a new browser context for each row
// (own cookies and storage). With --browser-per-row each row launches a browser
// of its own instead, as one process per row would.
// Usage: node playwright_worker.js SITE PASSWORD FLAGS_JSON ROWS [--browser-per-row]
'use strict';
const path = require('path');
const { chromium } = require(path.join(__dirname, '..', 'flow', 'node_modules', 'playwright-core'));

async function flow(page, site, password) {
    await page.goto(site + 'pages/login.html');
    await page.fill('[name=user]', 'alice');
    await page.fill('[name=pass]', password);
    await Promise.all([page.waitForURL('**/welcome.html'), page.click('[name=signin]')]);

    await page.goto(site + 'pages/order.html');
    await page.fill('[name=item]', 'Stapler');
    await page.selectOption('[name=quantity]', { index: 2 });
    await page.check('input[name=delivery][value=express]');
    await page.fill('[name=note]', 'flow');
    await Promise.all([page.waitForURL((url) => url.pathname === '/submit'), page.click('[name=place]')]);

    await page.goto(site + 'pages/chain1.html');
    for (const [text, target] of [['Next page', '**/chain2.html'], ['Next page', '**/chain3.html'],
                                  ['Price list', '**/pricelist.html']]) {
        await Promise.all([page.waitForURL(target), page.getByRole('link', { name: text, exact: true }).click()]);
    }

    const rows = page.locator('#prices tr');
    const cells = [];
    for (let r = 1; r <= 10; ++r)
        for (let c = 0; c < 2; ++c)
            cells.push(await rows.nth(r).locator('td').nth(c).textContent());
    console.log('cells: ' + cells.join('|'));
}

async function main(site, password, flags, rows, browserPerRow) {
    const launch = () => chromium.launch({ executablePath: '/usr/bin/chromium', args: flags, headless: true });
    let browser = browserPerRow ? null : await launch();
    try {
        for (let i = 0; i < rows; ++i) {
            if (browserPerRow)
                browser = await launch();
            const context = await browser.newContext();
            try {
                await flow(await context.newPage(), site, password);
            } finally {
                await context.close();
                if (browserPerRow)
                    await browser.close();
            }
        }
    } finally {
        if (!browserPerRow)
            await browser.close();
    }
}

const args = process.argv.slice(2);
if (args.length < 4) {
    console.error('usage: node playwright_worker.js SITE PASSWORD FLAGS_JSON ROWS [--browser-per-row]');
    process.exit(2);
}
main(args[0], args[1], JSON.parse(args[2]), parseInt(args[3], 10), args[4] === '--browser-per-row').catch((e) => {
    console.error(e);
    process.exit(1);
});
