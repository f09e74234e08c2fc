/*
 * Builds a right-aligned OK/Cancel row: a stretch, then OK, then Cancel, with the buttons parented
 * to the given widget and the layout left for the caller to insert.
 */
#include "widgets/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace quillo {

DialogButtons MakeOkCancel(QWidget* parent, const QString& okName, const QString& cancelName, const QString& okText,
                           const QString& cancelText)
{
    DialogButtons b {new QPushButton(okText, parent), new QPushButton(cancelText, parent), new QHBoxLayout};
    b.ok->setObjectName(okName);
    b.ok->setDefault(true);
    b.cancel->setObjectName(cancelName);
    // Without this Cancel would become the default when focused, taking Enter from OK.
    b.cancel->setAutoDefault(false);
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    return b;
}

} // namespace quillo
