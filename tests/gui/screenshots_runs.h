#pragma once
// The screenshots of variants, links and push (screenshots_runs.cpp).

#include <QString>

class QWidget;

namespace shots {

// Adds the variant scripts to `project` and a streaming convoy stand-in under `root`.
void prepareRunsWorld(const QString& root, const QString& project);
// Shoots them in the home window, after the console has shown the server's address.
void shootRuns(QWidget* window, const QString& form, const QString& out, int& failures);

}  // namespace shots
