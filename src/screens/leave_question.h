#pragma once
// The question before the back key closes the app, asked with the shared dialog wherever
// the back key has nothing else to close (the main menu, the login screen).
namespace Shared::UI {

inline constexpr const char* LEAVE_TITLE = "Leave the game?";
inline constexpr const char* LEAVE_MESSAGE = "Draughts will close. Your coins are kept.";
inline constexpr const char* LEAVE_NO = "No";
inline constexpr const char* LEAVE_YES = "Yes";

// Shows the question ("No" only closes it, "Yes" quits the runtime); a warning in the log
// when there is no shared dialog to ask with.
void AskToLeaveTheApp();

}  // namespace Shared::UI
