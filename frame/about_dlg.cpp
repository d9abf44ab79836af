/*
 * Builds the about box and runs it modally. Create puts an icon and the version text in a row
 * above an OK button; DoModal owns the box while it runs and returns its result.
 */
#include "frame/about_dlg.h"

#include "platform/window/run_modal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

QDialog* CAboutDlg::Create()
{
    // Has no parent, so the caller must delete it; the widgets and layouts made below belong to
    // the dialog and go with it.
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("aboutBox"));
    dialog->setWindowTitle(QStringLiteral("About Tenvo"));
    auto* layout = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MediaPlay).pixmap(32, 32));
    row->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Tenvo Version 1.2.5"), dialog);
    text->setObjectName(QStringLiteral("aboutText"));
    row->addWidget(text);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return dialog;
}

int CAboutDlg::DoModal()
{
    // Deletes the box on return, after RunModal has yielded its result.
    std::unique_ptr<QDialog> dialog(Create());
    return platform::RunModal(*dialog);
}
