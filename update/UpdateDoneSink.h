#pragma once

// What the application object offers the update engine: the notice that an update has been
// verified. The engine is handed it when it is made, so the application class, which lives with
// the GUI, implements this and the engine needs nothing of the GUI.
class IUpdateDoneSink {
public:
    // Once for each verified update, on the GUI thread.
    virtual void OnUpdateDone() = 0;

protected:
    ~IUpdateDoneSink() = default;
};
