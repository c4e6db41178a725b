// Opening one of the till's dialogs over a screen: the dialog is made from
// the till's QML module with its controller, which it then owns, placed over
// the whole window and opened.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

// `path` is the dialog's file under the QML import root ("Vantrel/Auth/…/X.qml"); `what`
// names the dialog in the error when there is no screen to open over. Throws
// std::logic_error without a screen and std::runtime_error when the dialog
// cannot be made (the controller is deleted then).
QPointer<QQuickItem> openDialogOver(QQuickItem* over, const QString& path, QObject* controller, const char* what);
