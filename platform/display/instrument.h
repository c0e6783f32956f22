#pragma once
// Base of the instrument widgets: the events every instrument raises (mouse and keys in the classic
// argument form, click and double-click). Each instrument declares its own
// propertyChanged(const QString& member) signal (a property's NOTIFY signal must be the class's own). Mouse positions are in
// twips of the widget's own area; buttons and shift keys are the classic bits (common/vbinput.h).
#include <QWidget>
#include <cstdint>
#include <functional>

namespace display {

class Instrument : public QWidget {
    Q_OBJECT
public:
    explicit Instrument(QWidget* parent = nullptr);

signals:
    void Click();
    void DblClick();
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void KeyDown(short& KeyCode, short& Shift);
    void KeyUp(short& KeyCode, short& Shift);

protected:
    // Emits an event; a handler's error ends that handler only and never leaves the event handler.
    static void Raise(const std::function<void()>& emitter);
    // Emits the instrument's propertyChanged signal.
    virtual void EmitPropertyChanged(const QString& member) = 0;
    // Emits propertyChanged and repaints.
    void Changed(const char* member);
    // Sets field to value; true (and Changed) when it differed.
    template <typename T>
    bool Assign(T& field, const T& value, const char* member) {
        if (field == value) return false;
        field = value;
        Changed(member);
        return true;
    }

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    bool pressedInside_ = false;
};

}  // namespace display
