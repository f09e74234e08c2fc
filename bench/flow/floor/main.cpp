// The flow's floor: the benchmark flow done by a bare Qt WebEngine page with no
// suite around it (no login, no script engine, no window), the least an
// unattended run of the flow can cost on the embedded browser.
// Usage: bench_flow_floor SITE SITE_PASSWORD; prints the cells line as Flow.nbs does.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <functional>

namespace {

// Serializes a one-element JSON array and strips its brackets, so the text comes out as a
// JavaScript string literal with quotes and backslashes escaped; for example, ab"c becomes
// "ab\"c".
QString quoted(const QString& text)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariantList {text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// One call per step, as a script makes one call per page function.
class Flow : public QObject {
public:
    // Each finished load, successful or not, runs the next step, which is chosen from the page's
    // address.
    Flow(const QString& site, const QString& password) : m_site(site), m_password(password)
    {
        connect(&m_page, &QWebEnginePage::loadFinished, this, [this](bool) { step(); });
    }

    void start() { m_page.load(QUrl(m_site + "pages/login.html")); }

private:
    // Without a callback the result is not waited for, so a step issues all its calls and returns
    // at once.
    void js(const QString& code, std::function<void(const QVariant&)> done = {})
    {
        if (done)
            m_page.runJavaScript(code, std::move(done));
        else
            m_page.runJavaScript(code);
    }
    void fill(const QString& name, const QString& value)
    {
        js(QStringLiteral("document.getElementsByName(%1)[0].value = %2;").arg(quoted(name), quoted(value)));
    }
    void click(const QString& name) { js(QStringLiteral("document.getElementsByName(%1)[0].click();").arg(quoted(name))); }
    void clickLink(const QString& text)
    {
        js(QStringLiteral("Array.from(document.links).find(a => a.textContent.trim() === %1).click();").arg(quoted(text)));
    }

    // The login and order forms are submitted by a click, which loads a new page and comes back
    // here. The welcome and submit pages are left by loading the next page directly. The price
    // list starts the cell reads, which load nothing, so the chain of loads ends there.
    void step()
    {
        const QString url = m_page.url().toString();
        if (url.contains("login.html")) {
            fill("user", "alice");
            fill("pass", m_password);
            click("signin");
        } else if (url.contains("welcome.html")) {
            m_page.load(QUrl(m_site + "pages/order.html"));
        } else if (url.contains("order.html")) {
            fill("item", "Stapler");
            // selectedIndex 2 picks the third option of the quantity list.
            js("document.getElementsByName('quantity')[0].selectedIndex = 2;");
            js("Array.from(document.getElementsByName('delivery')).find(r => r.value === 'express').checked = true;");
            fill("note", "flow");
            click("place");
        } else if (url.contains("/submit")) {
            m_page.load(QUrl(m_site + "pages/chain1.html"));
        } else if (url.contains("chain1.html") || url.contains("chain2.html")) {
            clickLink("Next page");
        } else if (url.contains("chain3.html")) {
            clickLink("Price list");
        } else if (url.contains("pricelist.html")) {
            readCell(1, 0);
        }
    }

    // Each cell is read in the callback of the previous read, alternating columns 0 and 1: (1,0),
    // (1,1), (2,0) and so on up to (10,1), which makes 20 cells. It then prints them joined by |
    // and quits the event loop.
    void readCell(int row, int col)
    {
        js(QStringLiteral("document.getElementsByTagName('table')[0].rows[%1].cells[%2].innerText").arg(row).arg(col),
           [this, row, col](const QVariant& v) {
               m_cells << v.toString().trimmed();
               if (row == 10 && col == 1) {
                   std::printf("cells: %s\n", qPrintable(m_cells.join('|')));
                   std::fflush(stdout);
                   QGuiApplication::quit();
                   return;
               }
               readCell(col == 1 ? row + 1 : row, col == 1 ? 0 : 1);
           });
    }

    QWebEnginePage m_page;
    QString m_site;
    QString m_password;
    QStringList m_cells;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // 64 is the conventional exit status for a usage error.
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_flow_floor SITE SITE_PASSWORD\n");
        return 64;
    }
    Flow flow(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    flow.start();
    return app.exec();
}
