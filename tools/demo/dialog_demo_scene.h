#pragma once
// A showcase scene for checking the shared dialog on screen: a board on the table with the
// alert dialog opened over it ("Are you sure?", buttons "No" and "Yes"), as the match
// screen's exit question looks. Not part of the app's scene flow.
namespace Shared::UI {

inline constexpr const char* DIALOG_DEMO_SCENE = "DialogDemo";

void BuildDialogDemoScene();

}  // namespace Shared::UI
