// The about box: program name, this system's name and physical memory.
#pragma once

#include <QDialog>

class QLabel;

namespace quillo {

// "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))" or the kernel type and version.
QString OperatingSystemText();
// Total physical memory in KB with thousands separators and " KB"; empty when unknown.
QString PhysicalMemoryText();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* OS;
    QLabel* PhysMem;
};

} // namespace quillo
