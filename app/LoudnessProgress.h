#pragma once

#include "join/ConversionRun.h"

class QWidget;

namespace tarnwick {

// Measures a join's files in a worker thread while a progress dialog, which can stop it, keeps the window alive.
class TLoudnessProgress : public TJoinLoudness {
public:
    explicit TLoudnessProgress(QWidget* parent) : m_Parent(parent) {}
    bool Measure(const std::vector<TlvFilesRecord>& records, std::string& error) override;

private:
    QWidget* m_Parent;
};

} // namespace tarnwick
