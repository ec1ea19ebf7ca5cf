#pragma once
// What the per-line option widgets share: a Designer form they own, a styled background, and
// re-running the form's translations after a language change.

#include <QCheckBox>
#include <QWidget>
#include <memory>

template <class Form>
class OptionForm : public QWidget
{
public:
    void retranslate() { m_retranslate(*m_ui, this); }

protected:
    // What needs Form complete is made here, in the widget's own source, so that headers and
    // callers need only its declaration.
    explicit OptionForm(QWidget* parent)
        : QWidget(parent),
          m_ui(new Form, [](Form* form) { delete form; }),
          m_retranslate([](Form& form, QWidget* widget) { form.retranslateUi(widget); })
    {
        m_ui->setupUi(this);
        // The application style sheet gives these a background colour.
        setAttribute(Qt::WA_StyledBackground);
    }

    Form& ui() const { return *m_ui; }

private:
    std::unique_ptr<Form, void (*)(Form*)> m_ui;
    void (*m_retranslate)(Form&, QWidget*);
};

// A form built around one check box, whatever the form calls it.
template <class Form>
class CheckOptionForm : public OptionForm<Form>
{
public:
    bool isChecked() const { return m_box->isChecked(); }
    void setChecked(bool checked) { m_box->setChecked(checked); }
    QCheckBox* checkBox() const { return m_box; }

protected:
    CheckOptionForm(QWidget* parent, QCheckBox* Form::*box)
        : OptionForm<Form>(parent), m_box(this->ui().*box)
    {
    }

private:
    QCheckBox* m_box;
};
