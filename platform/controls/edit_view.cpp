/*
 * Ties a line edit to its model in both directions. Typing goes to the model as the whole new
 * text, and a Data change brings the model's text back through Sync.
 */
#include "platform/controls/edit_view.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace platform {

EditView::EditView(EditControl& model, QWidget* parent) : QLineEdit(parent), m_binding(this, &model)
{
    setObjectName(QStringLiteral("edit%1").arg(model.Id()));
    m_binding.SetOnChange([this](ControlChange what) {
        if (what == ControlChange::Data)
            Sync();
    });
    // Qt emits textEdited for the user's edits only, not for setText, so Sync cannot loop back
    // through here.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (EditControl* m = Model())
            m->UserSetText(text.toStdString());
    });
    m_binding.ApplyAll();
    Sync();
}

void EditView::Sync()
{
    EditControl* m = Model();
    if (!m)
        return;
    const QString text = QString::fromStdString(m->GetText());
    // Setting equal text again would still move the cursor to the end.
    if (text != this->text()) {
        const QSignalBlocker block(this);
        setText(text);
    }
}

void EditView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (EditControl* m = Model())
            m->UserKeyDown(0x0D);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace platform
