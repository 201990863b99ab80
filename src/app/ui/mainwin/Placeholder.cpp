// Keeps the library defined until its sources arrive.
namespace kelvix { void Placeholder_mainwin() {} }
