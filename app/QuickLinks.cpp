/*
 * Builds one text-only tool button per link record of the current user; the button's tool tip
 * holds the address and a tag property marks it as a link. Clicking a button emits
 * navigateRequested. The shared pop-up menu offers Add Link, which goes out as addLinkRequested
 * and comes back through mnuAddLinkClick, and Delete Link, which acts on the button ContextPopup
 * recorded. New links are encrypted for CurrentUser and written to the store before their button
 * appears. Deletion removes the matching record, then the button.
 */
#include "app/QuickLinks.h"
#include "locale/Lang.h"

#include "params/FieldText.h"

#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "platform/RecordStore.h"
#include "core/Session.h"
#include "platform/ShowErrors.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace quillo {

namespace {
// buttons() counts a tool-bar widget as a link only when it carries this dynamic property.
const char* const kTagProperty = "linkTag";
}

TQuickLinks::TQuickLinks(QToolBar* bar, RecordStore& links, QObject* parent)
    : QObject(parent), m_bar(bar), m_links(links), m_menu(new QMenu(bar))
{
    m_menu->setObjectName(QStringLiteral("pmQuickLinks"));
    QAction* add = m_menu->addAction(TranslateText(QStringLiteral("MAIN_POPUP_ADD_LINK")), this, &TQuickLinks::addLinkRequested);
    add->setObjectName(QStringLiteral("mnuAddLink"));
    QAction* remove =
        m_menu->addAction(TranslateText(QStringLiteral("MAIN_POPUP_DELETE_LINK")), this, ShowingErrors([this] { mnuDeleteLinkClick(); }));
    remove->setObjectName(QStringLiteral("mnuDeleteLink"));
    // Right-clicking the bar itself opens the same menu, but m_popupButton still holds whichever
    // button was right-clicked last.
    m_bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_bar->mapToGlobal(at)); });
}

QList<QToolButton*> TQuickLinks::buttons() const
{
    QList<QToolButton*> result;
    for (QAction* action : m_bar->actions())
        if (auto* button = qobject_cast<QToolButton*>(m_bar->widgetForAction(action)))
            if (button->property(kTagProperty).isValid())
                result.append(button);
    return result;
}

QToolButton* TQuickLinks::createButton(const QString& caption, const QString& address, int tag)
{
    auto* button = new QToolButton(m_bar);
    button->setText(caption);
    button->setToolTip(address);
    button->setProperty(kTagProperty, tag);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::clicked, this, [this, button] { LinksClick(button); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint& at) {
        // The button is recorded before the menu opens so Delete Link knows its target.
        ContextPopup(button);
        m_menu->popup(button->mapToGlobal(at));
    });
    m_bar->addWidget(button);
    return button;
}

void TQuickLinks::LoadQuickLinks()
{
    m_links.close();
    // Closing and reopening with this filter leaves only CurrentUser's records; buttons are tagged
    // 0, 1, 2… in store order.
    m_links.setFilter(QStringLiteral("F1 = '%1'").arg(OwnerTag(CurrentUser)));
    m_links.setFiltered(true);
    m_links.open();
    int tag = 0;
    for (m_links.first(); !m_links.eof(); m_links.next())
        createButton(DecryptText(CurrentUser, m_links.fieldValue(QStringLiteral("F2"))),
                     DecryptText(CurrentUser, m_links.fieldValue(QStringLiteral("F3"))), tag++);
    // With no records, a default "Quillo" button with tag 0 is shown.
    if (buttons().isEmpty())
        createButton(QStringLiteral("Quillo"), QString::fromLatin1(kMakerPage), 0);
}

void TQuickLinks::AddQuickLink(const QString& caption, const QString& address)
{
    const QString user = CurrentUser.toUpper();
    m_links.append();
    m_links.setFieldValue(QStringLiteral("F1"), OwnerTag(user));
    m_links.setFieldValue(QStringLiteral("F2"), EncryptText(CurrentUser, caption.trimmed()));
    m_links.setFieldValue(QStringLiteral("F3"), EncryptText(CurrentUser, address.trimmed()));
    m_links.post();
    m_links.applyUpdates();
    // A tag no other button has, also after deletions.
    int tag = 0;
    // For example, tags 0 and 2 left after deleting 1 give a maximum of 2, so the new button gets
    // 3.
    for (QToolButton* button : buttons())
        tag = std::max(tag, button->property(kTagProperty).toInt());
    createButton(caption, address, tag + 1);
}

void TQuickLinks::ClearQuickLinks()
{
    // Every action of the bar is removed, link or not, and its widget deleted.
    for (QAction* action : m_bar->actions()) {
        QWidget* widget = m_bar->widgetForAction(action);
        m_bar->removeAction(action);
        delete widget;
    }
}

void TQuickLinks::LinksClick(QToolButton* button)
{
    // A button with an empty tool tip emits nothing.
    if (!button->toolTip().isEmpty())
        emit navigateRequested(button->toolTip());
}

void TQuickLinks::ContextPopup(QToolButton* button)
{
    m_popupButton = button;
}

void TQuickLinks::mnuAddLinkClick(const QString& addressBox)
{
    const QString address = addressBox.trimmed();
    // The address is checked before the description is asked for. A cancelled prompt returns
    // silently, and a blank description is refused.
    if (address.isEmpty()) {
        prompts().showMessage(QStringLiteral("URL Address is required when adding a Quick Link."));
        emit addressFocusRequested();
        return;
    }
    const std::optional<QString> caption =
        prompts().askText(QStringLiteral("Add Quick Link"), QStringLiteral("Enter Description: "));
    if (!caption)
        return;
    if (caption->trimmed().isEmpty()) {
        prompts().showMessage(QStringLiteral("A description of the Quick Link is required."));
        return;
    }
    AddQuickLink(*caption, address);
}

void TQuickLinks::mnuDeleteLinkClick()
{
    if (!prompts().confirm(QStringLiteral("Are you sure you want to Delete this link?")))
        return;
    if (!m_popupButton)
        return;
    const QVariant tag = m_popupButton->property(kTagProperty);
    QToolButton* found = nullptr;
    for (QToolButton* button : buttons()) {
        // The default "Quillo" caption is skipped, so that button is never deleted.
        if (button->property(kTagProperty) == tag && button->text() != QLatin1String("Quillo")) {
            found = button;
            break;
        }
    }
    if (!found)
        return;
    const QString user = CurrentUser.toUpper();
    for (m_links.first(); !m_links.eof(); m_links.next()) {
        // A record matches only when its owner, decrypted with "*", equals the upper-cased user
        // and its address and caption equal the button's trimmed texts. Only the first match is
        // removed.
        if (DecryptText(QStringLiteral("*"), m_links.fieldValue(QStringLiteral("F1"))).toUpper() == user &&
            DecryptText(CurrentUser, m_links.fieldValue(QStringLiteral("F3"))) == found->toolTip().trimmed() &&
            DecryptText(CurrentUser, m_links.fieldValue(QStringLiteral("F2"))) == found->text().trimmed()) {
            m_links.remove();
            m_links.applyUpdates();
            break;
        }
    }
    // The button goes even when no record matched.
    for (QAction* action : m_bar->actions())
        if (m_bar->widgetForAction(action) == found)
            m_bar->removeAction(action);
    delete found;
}

} // namespace quillo
