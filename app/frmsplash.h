#pragma once
// The start-up splash: product name, platform and version over an eleven-picture spinning animation.
#include <QWidget>
#include <array>

class QLabel;
class QTimer;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    int AnimationFrame() const { return animationFrame_; }
    int VisibleFrameCount() const;
    QString VersionText() const;
    void Form_Load();
    // A line under the version telling what the start-up does now ("Reading MORVANEL.REG..."),
    // painted at once: the start-up reads its files without returning to the event loop. Empty: none.
    void ShowMessage(const QString& text);
    QString Message() const;
    // The last seconds after start-up: centred on the main window, inside it and inside the screen,
    // and gone at the operator's first click, key or wheel turn in any other of the program's windows.
    void StandOver(QWidget* window);

    // "Version " + major.minor.revision without leading zeros (file version 3.3.0.6 gives "Version 3.3.6").
    static QString VersionCaption(int major, int minor, int revision);

signals:
    void Unloaded();

public slots:
    void tmrSpin_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::array<QLabel*, 11> imgSpin{};
    QLabel* lblProductName;
    QLabel* lblPlatform;
    QLabel* lblVersion;
    QLabel* lblMessage;
    QString message_;
    QTimer* tmrSpin;
    int animationFrame_ = 0;
};
