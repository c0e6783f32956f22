#pragma once
// Port of the drive parameter page (drive/page/): the drive page's tree and its visits. The defaults
// do nothing; the shell gives one that adds the six group captions.
class QTreeWidgetItem;

namespace ports {

class DrivePage {
public:
    virtual ~DrivePage() = default;
    // Adds the six group nodes under the drive tree's root.
    virtual void LoadDriveFolders(QTreeWidgetItem* /*root*/) {}
    // The page has been shown (after the working values were taken from the saved ones).
    virtual void EnterPage() {}
};

}  // namespace ports
