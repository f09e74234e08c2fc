#!/usr/bin/python3
"""The benchmark flow with Selenium and ChromeDriver on Debian's Chromium.
Usage: selenium_flow.py SITE PASSWORD   (SITE ends with "/")"""

import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.select import Select
from selenium.webdriver.support.ui import WebDriverWait

from chromium_flags import CHROMIUM_FLAGS


def main(site, password):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    profile = tempfile.TemporaryDirectory()
    for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + profile.name]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        wait = WebDriverWait(driver, 30)
        driver.get(site + "pages/login.html")
        driver.find_element(By.NAME, "user").send_keys("alice")
        driver.find_element(By.NAME, "pass").send_keys(password)
        driver.find_element(By.NAME, "signin").click()
        wait.until(EC.url_contains("welcome.html"))

        driver.get(site + "pages/order.html")
        driver.find_element(By.NAME, "item").send_keys("Stapler")
        Select(driver.find_element(By.NAME, "quantity")).select_by_index(2)
        driver.find_element(By.CSS_SELECTOR, "input[name=delivery][value=express]").click()
        driver.find_element(By.NAME, "note").send_keys("flow")
        driver.find_element(By.NAME, "place").click()
        wait.until(EC.url_contains("/submit"))

        driver.get(site + "pages/chain1.html")
        for text, page in (("Next page", "chain2.html"), ("Next page", "chain3.html"),
                           ("Price list", "pricelist.html")):
            driver.find_element(By.LINK_TEXT, text).click()
            wait.until(EC.url_contains(page))

        rows = driver.find_elements(By.CSS_SELECTOR, "#prices tr")
        cells = []
        for row in rows[1:11]:
            for cell in row.find_elements(By.TAG_NAME, "td")[:2]:
                cells.append(cell.text)
        print("cells: " + "|".join(cells), flush=True)
    finally:
        driver.quit()
        profile.cleanup()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
