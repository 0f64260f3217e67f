#pragma once

#include <functional>

class CImageTransferApp;

// The main of a test program that runs the updater's window: the toolkit runs the application that
// makeApplication makes, without entering its event loop (the tests pump events themselves), with
// the application's start-up up to, not including, its window. Listing the tests (as the build does
// to register them) needs no display and makes no application.
int RunGuiTests(int argc, char** argv, const std::function<CImageTransferApp*()>& makeApplication);
