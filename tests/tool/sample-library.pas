// The function library of the sample configuration on values the media fixtures do not have:
// rounding of every duration unit, rates, counts and the codec names from format, version,
// profile and codec ID. Run by check-script.sh with --vars; each variable holds one group.
uses 'Common';
Round1 := Clock('59499') + ' ' + Clock('59500') + ' ' + Clock('3599500') + ' ' + Clock('1021.333');
Round2 := String(Steps('1021.5', 1)) + ' ' + String(Steps('1499', 1000)) + ' ' + Format('%.1f', Steps('89999', 6000) / 10) + ' [' + Steps('', 1000) + ']';
Rates := Kbps('127500') + ' ' + Kbps('127499') + ' [' + Kbps('') + '] ' + Whole('8000.000') + ' ' + Whole('2 / 1');
Counts := '[' + Count('') + '] [' + Count('0') + '] ' + Count('2');
Video := VideoCodec('MPEG Video', 'Version 1', '') + ', ' + VideoCodec('MPEG Video', 'Version 2', '') + ', ' + VideoCodec('MPEG-4 Visual', '', 'xvid') + ', ' + VideoCodec('MPEG-4 Visual', '', 'FMP4') + ', ' + VideoCodec('HEVC', '', '') + ', ' + VideoCodec('VP9', '', '');
Audio := AudioCodecList('MPEG Audio|MPEG Audio|MPEG Audio|WMA|WMA|MLP FBA|AC-3', 'Layer 1|Layer 2|Layer 3|Pro||');
