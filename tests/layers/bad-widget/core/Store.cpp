#include <QtCore/QString>
#include <QMessageBox>
