#pragma once

#include <QApplication>

// The application object. Every event, and so every handler a control's event runs,
// is delivered under the default exception handler: an error that escapes a handler
// is shown in a message box and the program keeps running. For as long as it lives, the
// default exception handler of the guard shows its messages in that message box too.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};
