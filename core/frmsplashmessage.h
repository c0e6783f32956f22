#pragma once
// A small window without a title bar showing one line of text and a progress bar while a file is
// read or written. Window events run on every sixth progress write. It stays on top of other windows
// but gives way to a modal window (a question) while that is up.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QFrame;
class QLabel;
class QProgressBar;

class frmSplashMessage : public QWidget {
    Q_OBJECT
public:
    explicit frmSplashMessage(QWidget* parent = nullptr);

    void setMessage(const QString& text) { message_ = text; }
    void ShowSplashMessage();
    // Shows the message set at once: a text wider than the frame wraps, and the window grows to show
    // it whole.
    void ShowMessageText();
    // Closes (hides) the window; later writes stay harmless.
    void UnloadSplashMessage();

    int32_t ProgressDone() const { return value_; }
    // Stored when within the range; the bar shows the stored value.
    void setProgressDone(int32_t value);
    void setProgressMax(int32_t max);
    void setProgressMin(int32_t min);
    void setProgressVisible(bool visible);

    bool CenterSplashForm = false;

    QLabel* lblMessage;
    QProgressBar* Progress;
    QFrame* Frame1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateBar();
    // While a modal window (a question, a dialog) is up the window steps aside, so it never covers
    // one, and comes back when the last has gone.
    void WatchModalWindows(QObject* watched, QEvent* event);

    QList<QPointer<QWidget>> modals_;
    bool gaveWay_ = false;

    QString message_;
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t value_ = 0;
    int32_t writes_ = 0;
};
