/*
 * Builds the about box and the two texts it shows about the host. OperatingSystemText is built
 * from QSysInfo, and PhysicalMemoryText is read from /proc/meminfo. Both are computed once, when
 * the box is constructed, and are not refreshed later.
 */
#include "app/About.h"

#include "locale/Lang.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace quillo {

QString OperatingSystemText()
{
    const QString kernel = QSysInfo::kernelType();
    // The kernel type gets an upper-case first letter: "linux" with version "6.1.0" gives "Linux
    // 6.1.0".
    QString text = kernel.left(1).toUpper() + kernel.mid(1) + QLatin1Char(' ') + QSysInfo::kernelVersion();
    const QString product = QSysInfo::prettyProductName();
    // The product name is added in parentheses unless it is empty or "unknown".
    if (!product.isEmpty() && product != QLatin1String("unknown"))
        text += QStringLiteral(" (%1)").arg(product);
    return text;
}

QString PhysicalMemoryText()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return {};
    // procfs files report no size: read them whole.
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        // simplified collapses the padding: "MemTotal:     16384000 kB" splits into "MemTotal:",
        // "16384000" and "kB".
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == "MemTotal:") {
            bool ok = false;
            const qlonglong kb = parts[1].toLongLong(&ok);
            if (ok)
                return QLocale(QLocale::English).toString(kb) + QStringLiteral(" KB");
        }
    }
    // Empty when the file cannot be opened or has no numeric MemTotal line.
    return {};
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_ABOUT")));
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(QStringLiteral("<b>Quillo</b> 2.4b"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    auto* comments = new QLabel(TranslateText(QStringLiteral("ABOUT_LABEL_COMMENTS")), this);
    comments->setObjectName(QStringLiteral("Comments"));
    OS = new QLabel(OperatingSystemText(), this);
    OS->setObjectName(QStringLiteral("OS"));
    PhysMem = new QLabel(PhysicalMemoryText(), this);
    PhysMem->setObjectName(QStringLiteral("PhysMem"));
    auto* ok = new QPushButton(TranslateText(QStringLiteral("CAPTION_BTN_OK")), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    for (QWidget* w : {static_cast<QWidget*>(product), static_cast<QWidget*>(comments), static_cast<QWidget*>(OS),
                       static_cast<QWidget*>(PhysMem), static_cast<QWidget*>(ok)})
        layout->addWidget(w);
}

} // namespace quillo
