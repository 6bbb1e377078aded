// Anchors the precompiled-header libraries; holds no code.
