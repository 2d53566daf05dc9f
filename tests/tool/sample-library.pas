// The function library of the sample configuration on values the media fixtures do not have:
// rounding of every duration unit, rates, counts, the codec names from format, version, profile
// and codec ID, years from every date form, and aspect ratios of wide, upright and turned
// pictures. Run by check-script.sh with --vars; each variable holds one group.
uses 'Common';
uses 'Played';
uses 'Dates';
// The ratio a video plays at, from its rotation and the library's number and text of the ratio.
function Played(Rot, Num, Text);
begin
  Rotation := Rot;
  AspectNumber := Num;
  AspectRatio := Text;
  Result := '[' + PlayedAspectRatio() + ']';
end;
Round1 := Clock('59499') + ' ' + Clock('59500') + ' ' + Clock('3599500') + ' ' + Clock('1021.333');
Round2 := String(Steps('1021.5', 1)) + ' ' + String(Steps('1499', 1000)) + ' ' + Format('%.1f', Steps('89999', 6000) / 10) + ' [' + Steps('', 1000) + ']';
Rates := Kbps('127500') + ' ' + Kbps('127499') + ' [' + Kbps('') + '] ' + Whole('8000.000') + ' ' + Whole('2 / 1');
Fps1 := Fps('23.976') + ', ' + Fps('50.000') + ', ' + Fps('0.500') + ', [' + Fps('') + '], ' + Fps('Variable');
Counts := '[' + Count('') + '] [' + Count('0') + '] ' + Count('2');
Video := VideoCodec('MPEG Video', 'Version 1', '') + ', ' + VideoCodec('MPEG Video', 'Version 2', '') + ', ' + VideoCodec('MPEG-4 Visual', '', 'xvid') + ', ' + VideoCodec('MPEG-4 Visual', '', 'FMP4') + ', ' + VideoCodec('MPEG-4 Visual', '', 'div3') + ', ' + VideoCodec('MPEG-4 Visual', '', 'MP42') + ', ' + VideoCodec('HEVC', '', '') + ', ' + VideoCodec('VP9', '', '');
Audio := AudioCodecList('MPEG Audio|MPEG Audio|MPEG Audio|WMA|WMA|MLP FBA|AC-3', 'Layer 1|Layer 2|Layer 3|Pro||');
Years := YearOf('2019-05-06 07:08:09 UTC') + ' ' + YearOf('UTC 1999-12-31') + ' ' + YearOf('06.05.2003') + ' ' + YearOf('20040102') + ' ' + YearOf('May 6, 2005') + ' ' + YearOf('2006/2007') + ' [' + YearOf('12345') + '] [' + YearOf('06/05/19') + '] [' + YearOf('') + ']';
WideRatios := Played('', '1.778', '16:9') + Played('180.000', '1.778', '16:9') + Played('', '1.000', '1.000') + Played('', '2.000', '2.000') + Played('', '1.222', '1.222') + Played('', '', '') + Played('', 'x', 'x');
TurnedRatios := Played('90.000', '1.778', '16:9') + Played('-90.000', '1.333', '4:3') + Played('270.000', '2.350', '2.35:1') + Played('90.000', '1.000', '1.000') + Played('90.000', '1.222', '1.222') + Played('90.000', '0.562', '0.562');
UprightRatios := Played('', '0.562', '0.562') + Played('', '0.750', '0.750') + Played('', '0.500', '0.500') + Played('', '0.818', '0.818');
