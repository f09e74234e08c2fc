// Quick links: the user's buttons in the "Links" band, kept in the links store.
#pragma once

#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <QString>

class QMenu;
class QToolBar;
class QWidget;

namespace quillo {

class RecordStore;

// The address of the default "Quillo" button.
inline constexpr const char* kMakerPage = "https://quillo.example.org/";

class TQuickLinks : public QObject {
    Q_OBJECT
public:
    // bar is ToolBarQuickLinks; links the links store of dmQuillo.
    TQuickLinks(QToolBar* bar, RecordStore& links, QObject* parent = nullptr);

    QMenu* pmQuickLinks() const { return m_menu; }
    QToolButton* PopupLinkButton() const { return m_popupButton; }
    QList<QToolButton*> buttons() const;

    void LoadQuickLinks();
    void AddQuickLink(const QString& caption, const QString& address);
    void ClearQuickLinks();
    void LinksClick(QToolButton* button);
    void ContextPopup(QToolButton* button);

    // The menu commands; addressBox is the text of the address box.
    void mnuAddLinkClick(const QString& addressBox);
    void mnuDeleteLinkClick();

signals:
    // A link button asks for its address (address box := address; GoToAddress).
    void navigateRequested(const QString& address);
    // Add Link was chosen; the window answers with mnuAddLinkClick.
    void addLinkRequested();
    // The address box should take the focus.
    void addressFocusRequested();

private:
    QToolButton* createButton(const QString& caption, const QString& address, int tag);
    QToolBar* m_bar;
    RecordStore& m_links;
    QMenu* m_menu;
    QPointer<QToolButton> m_popupButton;
};

} // namespace quillo
