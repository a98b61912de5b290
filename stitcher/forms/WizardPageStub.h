// The common part of the wizard pages whose own controls are not built yet:
// a page takes over the project handed to its Execute, opens at the wizard
// position, and on closing asks "Cancel stitching?", deletes the project
// and brings the optics selection back.
#pragma once

#include "FormLook.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TWizardPageStub : public TSkinnedFormRyn {
 public:
  TWizardPageStub(TComponent* AOwner, const String& Name, const String& Title);
  ~TWizardPageStub() override;

  // The project the page holds, null when none.
  ryn::stitcher::StitchingProject* Project() const { return project_; }
  int ExecuteCount() const { return executeCount_; }

  void FormCloseQuery(TObject* Sender, bool& CanClose);

 protected:
  // Takes over project and shows the page at the wizard position.
  void OpenPage(ryn::stitcher::StitchingProject* project);

 private:
  ryn::stitcher::StitchingProject* project_ = nullptr;
  int executeCount_ = 0;
};
