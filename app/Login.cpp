#include "app/Login.h"

#include "locale/Lang.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace quillo {

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 260;

QLineEdit* makeEdit(QWidget* parent, const char* name, int top)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(150, top, 220, 26);
    edit->setMaxLength(64);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(50, top, 96, 26);
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return label;
}

} // namespace

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LoginForm"));
    setFixedSize(kWidth, kHeight);
    setModal(true);

    auto* userLabel = makeLabel(this, "lbUserName", 110);
    UserNameEdit = makeEdit(this, "UserNameEdit", 110);
    auto* passwordLabel = makeLabel(this, "lbPassword", 150);
    PasswordEdit = makeEdit(this, "PasswordEdit", 150);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    userLabel->setBuddy(UserNameEdit);
    passwordLabel->setBuddy(PasswordEdit);

    bnOK = new QPushButton(this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setGeometry(190, 205, 86, 30);
    bnOK->setDefault(true); // Enter in either box clicks it
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(284, 205, 86, 30);
    BitBtn1->setAutoDefault(false);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginForm::showEvent(QShowEvent* event)
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_LOGIN")));
    findChild<QLabel*>(QStringLiteral("lbUserName"))->setText(TranslateText(QStringLiteral("LOGIN_LABEL_USER_NAME")));
    findChild<QLabel*>(QStringLiteral("lbPassword"))->setText(TranslateText(QStringLiteral("LOGIN_LABEL_PASSWORD")));
    // A longer text widens both labels to the left; they end where they always do.
    const QList<QLabel*> labels {findChild<QLabel*>(QStringLiteral("lbUserName")),
                                 findChild<QLabel*>(QStringLiteral("lbPassword"))};
    int width = 96;
    for (QLabel* label : labels) {
        label->ensurePolished(); // the bold font of its style sheet
        width = std::max(width, label->sizeHint().width());
    }
    for (QLabel* label : labels)
        label->setGeometry(146 - width, label->y(), width, label->height());
    bnOK->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    BitBtn1->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    UserNameEdit->setFocus();
    QDialog::showEvent(event);
}

void TLoginForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(1, QColor(0x0b, 0x1d, 0x3a));
    p.fillRect(rect(), sky);

    // A quill across the upper right corner.
    QPainterPath feather;
    feather.moveTo(395, 18);
    feather.cubicTo(330, 30, 285, 70, 262, 96);
    feather.cubicTo(300, 80, 350, 60, 395, 18);
    p.fillPath(feather, QColor(255, 255, 255, 70));
    p.setPen(QPen(QColor(255, 255, 255, 140), 2));
    p.drawLine(QPointF(395, 18), QPointF(255, 104));

    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(30, 22, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillo"));
    QFont sub = font();
    sub.setPointSize(10);
    p.setFont(sub);
    p.setPen(QColor(0xc8, 0xd8, 0xf0));
    p.drawText(QRect(32, 60, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Web Automation"));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

std::optional<LoginCredentials> ShowLoginForm()
{
    TLoginForm form;
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return LoginCredentials {form.UserNameEdit->text(), form.PasswordEdit->text()};
}

} // namespace quillo
