/*
 * Shows a runner's count by listening to its progress signals: ProgressShown resets the row and
 * brings it up, ProgressMoved fills the bar, ProgressHidden takes it away. Cancel only tells the
 * runner; the row goes when the runner says so.
 */
#include "CountProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "CountRunner.h"

CountProgress::CountProgress(CountRunner& runner, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CountProgress"));
    doing_ = new QLabel(this);
    doing_->setObjectName(QStringLiteral("Doing"));
    doing_->setTextFormat(Qt::PlainText);
    // A long name gives way to the bar rather than widen the window.
    doing_->setMinimumWidth(0);
    doing_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setAccessibleName(QStringLiteral("Progress of the count"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setDefault(false);
    cancel_->setFocusPolicy(Qt::TabFocus);
    connect(cancel_, &QPushButton::clicked, &runner, &CountRunner::CancelByPerson);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(doing_, 3);
    layout->addWidget(bar_, 2);
    layout->addWidget(cancel_);

    connect(&runner, &CountRunner::ProgressShown, this, [this](const QString& doing) {
        doingText_ = doing;
        ShowDoing();
        doing_->setToolTip(doing);
        // An empty range makes the bar show as busy; the format is reset too, or the last count's
        // figures could still stand in it.
        bar_->setRange(0, 0);
        bar_->resetFormat();
        show();
    });
    connect(&runner, &CountRunner::ProgressMoved, this, [this](int value, int maximum, const QString& read) {
        bar_->setRange(0, maximum);
        bar_->setValue(value);
        if (read.isEmpty())
            bar_->resetFormat();
        else
            bar_->setFormat(read);
    });
    connect(&runner, &CountRunner::ProgressHidden, this, &QWidget::hide);
    // Hidden explicitly, so that showing the parent window does not bring it up as well.
    hide();
}

void CountProgress::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowDoing();
}

void CountProgress::ShowDoing()
{
    // Cut from doingText_, not from the label, which may hold text cut already: a wider window
    // brings the lost part back.
    doing_->setText(doing_->fontMetrics().elidedText(doingText_, Qt::ElideMiddle, doing_->width()));
}
