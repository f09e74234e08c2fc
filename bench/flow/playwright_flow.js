// The benchmark flow with Playwright (playwright-core) on Debian's Chromium.
// Usage: node playwright_flow.js SITE PASSWORD FLAGS_JSON   (SITE ends with "/")
'use strict';
const { chromium } = require('playwright-core');

async function main(site, password, flags) {
    const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: flags, headless: true });
    try {
        const page = await browser.newPage();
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
    } finally {
        await browser.close();
    }
}

if (process.argv.length !== 5) {
    console.error('usage: node playwright_flow.js SITE PASSWORD FLAGS_JSON');
    process.exit(2);
}
main(process.argv[2], process.argv[3], JSON.parse(process.argv[4])).catch((e) => {
    console.error(e);
    process.exit(1);
});
