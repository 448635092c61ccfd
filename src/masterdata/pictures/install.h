#pragma once
// The picture windows' part of the start-up wiring (shell/install.cpp): the picture manager
// (menu 图片管理器, tool button 图片管理) and the page command "图片" of the commodity page.
namespace kv::pictures {

void installPictures();

} // namespace kv::pictures
