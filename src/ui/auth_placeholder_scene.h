#pragma once
// PLACEHOLDER for the login screen: registered as "AuthScene" so the splash has somewhere
// to go. It only says that the login screen comes next; it logs nobody in. The login
// screen replaces it by registering its own builder for "AuthScene".
namespace Shared::UI {

void BuildAuthPlaceholderScene();

}  // namespace Shared::UI
