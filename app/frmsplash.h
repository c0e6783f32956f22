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

    // "Version " + major.minor.revision without leading zeros (file version 3.3.0.6 gives "Version 3.3.6").
    static QString VersionCaption(int major, int minor, int revision);

signals:
    void Unloaded();

public slots:
    void tmrSpin_Timer();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::array<QLabel*, 11> imgSpin{};
    QLabel* lblProductName;
    QLabel* lblPlatform;
    QLabel* lblVersion;
    QTimer* tmrSpin;
    int animationFrame_ = 0;
};
